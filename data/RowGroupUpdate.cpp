/*
 * Gathers updates of many rows and runs them on the server as one statement. AddRow starts a row
 * with its database key, then the other Add calls give its values in column order, one per column,
 * and delta_ packs them into parts_. HasRoomForRow tells when the group must be sent. Execute
 * hands the parts to a block prepared once in the constructor, which unpacks the rows and updates
 * them by key, and it empties the group for the next rows.
 */
#include "RowGroupUpdate.h"

#include "BlockError.h"
#include "IBError.h"
#include "PackedRows.h"
#include "SqlIdentifier.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace
{
// The packed rows travel in two parameters: each a VARCHAR of at most 32 KB
// on 2.5, and both together under the 64 KB a message may hold.
constexpr unsigned Parts = 2;
constexpr unsigned PartBytes = 30000;

unsigned MaxValueBytesOf(const TRowGroupUpdate::TColumn& column)
{
    return column.kind == TValueKind::Integer ? PackedRows::IntegerTextBytes : column.maxBytes;
}

std::vector<unsigned> MaxValueBytesOfEach(const std::vector<TRowGroupUpdate::TColumn>& columns)
{
    std::vector<unsigned> bytes;
    for (const auto& column : columns)
        bytes.push_back(MaxValueBytesOf(column));
    return bytes;
}

// The block behind a group: it walks the packed rows and updates them one by
// one. Each update sits in a block of its own whose handler hands the
// refused row's number back (SUSPEND) and then raises its error again: the
// fetch that delivers the number keeps the rows before it, and the next
// fetch carries the row's own error. The refused update's own work (its
// record, index entries, what its triggers wrote) is undone by its block
// before the handler runs.
std::string GroupBlockSql(const std::string& tableName, const std::vector<TRowGroupUpdate::TColumn>& columns,
                          unsigned keyLength)
{
    const std::string table = QuoteIdentifier(tableName);
    std::ostringstream sql;
    sql << "EXECUTE BLOCK (";
    for (unsigned p = 0; p < Parts; ++p)
        sql << (p ? ", " : "") << "PART" << p << "_ VARCHAR(" << PartBytes << ") CHARACTER SET NONE = ?";
    sql << ")\nRETURNS (REFUSED_ROW_ INTEGER)\nAS\n"
        << "  DECLARE ROWS_ VARCHAR(" << PartBytes << ") CHARACTER SET NONE;\n"
        << "  DECLARE PART_ INTEGER = 0;\n"
        << "  DECLARE AT_ INTEGER;\n"
        << "  DECLARE MARKER_ INTEGER;\n"
        << "  DECLARE ROW_ INTEGER = 0;\n"
        << "  DECLARE LEADING_ INTEGER;\n"
        << "  DECLARE TRAILING_ INTEGER;\n"
        << "  DECLARE KEY_ CHAR(" << keyLength << ") CHARACTER SET OCTETS = '';\n";
    // VALUE has the column's own type and feeds the UPDATE; PREVIOUS is the text the delta
    // unpacking works from. Both are declared once for the whole block, so they live on from one
    // part to the next.
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << "  DECLARE VALUE" << c << "_ TYPE OF COLUMN " << table << "." << QuoteIdentifier(columns[c].name)
            << ";\n"
            << "  DECLARE PREVIOUS" << c << "_ VARCHAR(" << MaxValueBytesOf(columns[c])
            << ") CHARACTER SET NONE = '';\n";
    // -1 stands for no refusal: the final SUSPEND returns it when the loop ran to its end.
    sql << "BEGIN\n"
        << "  REFUSED_ROW_ = -1;\n"
        << "  WHILE (PART_ < " << Parts << ") DO\n"
        << "  BEGIN\n"
        << "    ROWS_ = CASE PART_";
    // Gives CASE PART_ WHEN 0 THEN PART0_ WHEN 1 THEN PART1_ END. A part left empty has length 0,
    // so the inner loop passes over it. ROW_ is not reset between parts and so numbers the rows
    // through the whole group.
    for (unsigned p = 0; p < Parts; ++p)
        sql << " WHEN " << p << " THEN PART" << p << "_";
    sql << " END;\n"
        << "    AT_ = 1;\n"
        << "    WHILE (AT_ <= OCTET_LENGTH(ROWS_)) DO\n"
        << "    BEGIN\n"
        << PackedRows::UnpackDeltaKeySql("ROWS_", "AT_", "KEY_", "LEADING_", "TRAILING_", keyLength, "      ");
    // Must follow the order AddValue packs in, since each value starts where the one before it
    // ended.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string n = std::to_string(c);
        sql << PackedRows::UnpackDeltaValueSql("ROWS_", "AT_", "MARKER_", "PREVIOUS" + n + "_", "VALUE" + n + "_",
                                               MaxValueBytesOf(columns[c]), "      ");
    }
    sql << "      BEGIN\n"
        << "        UPDATE " << table << " SET ";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << (c ? ", " : "") << QuoteIdentifier(columns[c].name) << " = :VALUE" << c << "_";
    sql << " WHERE RDB$DB_KEY = :KEY_;\n"
        << "        WHEN ANY DO\n"
        << "        BEGIN\n"
        << "          REFUSED_ROW_ = ROW_;\n"
        << "          SUSPEND;\n"
        << "          EXCEPTION;\n"
        << "        END\n"
        << "      END\n"
        << "      ROW_ = ROW_ + 1;\n"
        << "    END\n"
        << "    PART_ = PART_ + 1;\n"
        << "  END\n"
        << "  SUSPEND;\n"
        << "END";
    return sql.str();
}
}

TRowGroupUpdate::TRowGroupUpdate(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                 unsigned short dialect, const std::string& tableName, std::vector<TColumn> columns,
                                 unsigned keyLength, unsigned maxRows)
    : columns_(std::move(columns)), keyLength_(keyLength), maxRows_(std::max(maxRows, 1u)),
      delta_(keyLength, MaxValueBytesOfEach(columns_)), maxRowBytes_(delta_.MaxRowBytes()), parts_(Parts)
{
    // Even an empty part must take the longest row: HasRoomForRow relies on it when it counts on
    // the next part.
    if (maxRowBytes_ > PartBytes)
        throw EComponentMisuse("TRowGroupUpdate", "a row's columns are too long to be written in a group");

    const std::string sql = GroupBlockSql(tableName, columns_, keyLength_);
    FbStatus status;
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declaredIn(statement_->getInputMetadata(&status));
    FbRef<Firebird::IMessageMetadata> declaredOut(statement_->getOutputMetadata(&status));
    input_ = std::make_unique<TFbMessage>(
        CoerceMetadata(*declaredIn, std::vector<TValueKind>(Parts, TValueKind::Text), std::vector<unsigned>(Parts, PartBytes)));
    output_ = std::make_unique<TFbMessage>(CoerceMetadata(*declaredOut, {TValueKind::Integer}, {0}));
}

// While a later part is unused there is space; in the last one the longest possible row must still
// fit. With maxRowBytes_ at 500, that part takes a new row while it holds at most 29500 bytes.
bool TRowGroupUpdate::HasRoomForRow() const
{
    return count_ < maxRows_ && (part_ + 1 < Parts || parts_[part_].size() + maxRowBytes_ <= PartBytes);
}

// Also drops a row still lacking values. delta_ restarts with the group because each run of the
// block starts with fresh KEY_ and PREVIOUS variables.
void TRowGroupUpdate::Clear()
{
    count_ = 0;
    nextColumn_ = 0;
    part_ = 0;
    delta_.Restart();
    for (auto& part : parts_)
        part.clear();
}

void TRowGroupUpdate::AddRow(std::string_view key)
{
    if (!HasRoomForRow() || nextColumn_ != 0 || key.size() != keyLength_)
        throw EComponentMisuse("TRowGroupUpdate::AddRow", "a row does not fit");
    // A row must not straddle two parts, as the block takes them one at a time, so its longest
    // possible size is reserved before the key is written. delta_ is not restarted here, matching
    // the variables the block keeps across parts.
    if (parts_[part_].size() + maxRowBytes_ > PartBytes)
        ++part_;
    delta_.AppendKey(parts_[part_], key);
    ++count_;
    // The number of values still owed; AddRow and Execute raise misuse until it is back at 0.
    nextColumn_ = static_cast<unsigned>(columns_.size());
}

void TRowGroupUpdate::AddValue(std::optional<std::string_view> value)
{
    if (nextColumn_ == 0)
        throw EComponentMisuse("TRowGroupUpdate", "more values than columns");
    // With three columns nextColumn_ goes 3, 2, 1, which gives columns 0, 1, 2.
    const auto column = static_cast<unsigned>(columns_.size() - nextColumn_--);
    delta_.AppendValue(parts_[part_], column, value);
}

void TRowGroupUpdate::AddNull()
{
    AddValue(std::nullopt);
}

void TRowGroupUpdate::AddInteger(std::int32_t value)
{
    char digits[PackedRows::IntegerTextBytes + 1];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    AddValue(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void TRowGroupUpdate::AddText(std::string_view value)
{
    // With no value owed the index would lie past the last column, so that case is left to
    // AddValue, which raises it.
    if (nextColumn_ != 0 && value.size() > columns_[columns_.size() - nextColumn_].maxBytes)
        throw EComponentMisuse("TRowGroupUpdate::AddText", "a text longer than its column");
    AddValue(value);
}

// Returns how many rows from the start of the group went through, and sets failure when one was
// refused or the block failed. If row 3 of ten, counted from 0, is refused, the result is 3: rows
// 4 to 9 were not tried, since the block ends at the refusal.
std::size_t TRowGroupUpdate::Execute(Firebird::ITransaction& transaction, std::optional<EIBError>& failure)
{
    if (nextColumn_ != 0)
        throw EComponentMisuse("TRowGroupUpdate::Execute", "a row lacks values");
    const std::size_t rows = count_;
    for (unsigned p = 0; p < Parts; ++p)
        input_->SetText(p, parts_[p]);
    // Emptied before the statement runs, so the group can take new rows whatever the outcome; the
    // count was saved above for the result.
    Clear();
    failure.reset();
    if (rows == 0)
        return 0;

    FbRef<Firebird::IResultSet> cursor;
    std::int32_t refusedRow = -1;
    try {
        FbStatus status;
        cursor.Reset(statement_->openCursor(&status, &transaction, input_->Metadata(), input_->Buffer(),
                                            output_->Metadata(), 0));
        // The block returns a row whether it ends well or refuses one, so an empty result is
        // treated as a failure.
        if (cursor->fetchNext(&status, output_->Buffer()) != Firebird::IStatus::RESULT_OK)
            throw EIBError("row group: the update block gave no answer", 0);
        refusedRow = output_->Integer(0);
        if (refusedRow < 0) {
            CloseQuietly(cursor);
            return rows;
        }
        // The refused row's own error comes with the next fetch.
        cursor->fetchNext(&status, output_->Buffer());
        failure = EIBError("row group: a refused row raised no error", 0);
    } catch (const EIBError& error) {
        // Before a row number came back, the whole group is undone: nothing
        // of it was written.
        failure = WithoutBlockFrames(error);
    }
    return refusedRow < 0 ? 0 : static_cast<std::size_t>(refusedRow);
}
