#include "bulk/RowGroupUpdate.h"

#include "client/BlockError.h"
#include "client/IBError.h"
#include "bulk/PackedRows.h"
#include "client/SqlIdentifier.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace
{
// The packed rows travel in two parameters: each a VARCHAR of at most 32 KB
// on 2.5, and both together under the 64 KB a message may hold.
constexpr unsigned Parts = 2;
constexpr unsigned PartBytes = 30000;

std::vector<unsigned> MaxValueBytesOfEach(const std::vector<TRowGroupUpdate::TColumn>& columns)
{
    std::vector<unsigned> bytes;
    for (const auto& column : columns)
        bytes.push_back(PackedRows::MaxValueBytes(column));
    return bytes;
}

// The walk over a group's packed rows, with body run for each row once its
// key (KEY_) and values (VALUEn_) are unpacked and before ROW_ counts it.
std::string EachRowSql(const std::vector<TRowGroupUpdate::TColumn>& columns, unsigned keyLength,
                       const std::string& body, const std::string& indent)
{
    std::ostringstream sql;
    sql << indent << "WHILE (PART_ < " << Parts << ") DO\n"
        << indent << "BEGIN\n"
        << indent << "  ROWS_ = CASE PART_";
    for (unsigned p = 0; p < Parts; ++p)
        sql << " WHEN " << p << " THEN PART" << p << "_";
    sql << " END;\n"
        << indent << "  AT_ = 1;\n"
        << indent << "  WHILE (AT_ <= OCTET_LENGTH(ROWS_)) DO\n"
        << indent << "  BEGIN\n"
        << PackedRows::UnpackDeltaKeySql("ROWS_", "AT_", "KEY_", "LEADING_", "TRAILING_", keyLength, indent + "    ");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string n = std::to_string(c);
        sql << PackedRows::UnpackDeltaValueSql("ROWS_", "AT_", "MARKER_", "PREVIOUS" + n + "_", "VALUE" + n + "_",
                                               PackedRows::MaxValueBytes(columns[c]), indent + "    ");
    }
    sql << body
        << indent << "    ROW_ = ROW_ + 1;\n"
        << indent << "  END\n"
        << indent << "  PART_ = PART_ + 1;\n"
        << indent << "END\n";
    return sql.str();
}

// The block behind a group: it walks the packed rows and updates them one by
// one. Each update sits in a block of its own whose handler hands the
// refused row's number back (SUSPEND) and then raises its error again: the
// fetch that delivers the number keeps the rows before it, and the next
// fetch carries the row's own error. The refused update's own work (its
// record, index entries, what its triggers wrote) is undone by its block
// before the handler runs.
//
// With a guard, a first walk in an autonomous transaction finds the first
// row whose new value another owner's row holds as committed now; the
// second walk writes the rows before it and hands its number back as held.
std::string GroupBlockSql(const std::string& tableName, const std::vector<TRowGroupUpdate::TColumn>& columns,
                          unsigned keyLength, const std::optional<TRowGroupUpdate::TGuard>& guard)
{
    const std::string table = QuoteIdentifier(tableName);
    const std::size_t written = columns.size() - (guard ? 1 : 0);
    std::ostringstream sql;
    sql << "EXECUTE BLOCK (";
    for (unsigned p = 0; p < Parts; ++p)
        sql << (p ? ", " : "") << "PART" << p << "_ VARCHAR(" << PartBytes << ") CHARACTER SET NONE = ?";
    sql << ")\nRETURNS (REFUSED_ROW_ INTEGER, HELD_ROW_ INTEGER)\nAS\n"
        << "  DECLARE ROWS_ VARCHAR(" << PartBytes << ") CHARACTER SET NONE;\n"
        << "  DECLARE PART_ INTEGER = 0;\n"
        << "  DECLARE AT_ INTEGER;\n"
        << "  DECLARE MARKER_ INTEGER;\n"
        << "  DECLARE ROW_ INTEGER = 0;\n"
        << "  DECLARE LEADING_ INTEGER;\n"
        << "  DECLARE TRAILING_ INTEGER;\n"
        << "  DECLARE KEY_ CHAR(" << keyLength << ") CHARACTER SET OCTETS = '';\n";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << "  DECLARE VALUE" << c << "_ TYPE OF COLUMN " << table << "." << QuoteIdentifier(columns[c].name)
            << ";\n"
            << "  DECLARE PREVIOUS" << c << "_ VARCHAR(" << PackedRows::MaxValueBytes(columns[c])
            << ") CHARACTER SET NONE = '';\n";
    sql << "BEGIN\n"
        << "  REFUSED_ROW_ = -1;\n"
        << "  HELD_ROW_ = -1;\n";
    if (guard) {
        const std::string value = "VALUE" + std::to_string(guard->column) + "_";
        const std::string owner = "VALUE" + std::to_string(written) + "_";
        sql << "  IN AUTONOMOUS TRANSACTION DO\n"
            << "  BEGIN\n"
            << EachRowSql(columns, keyLength,
                          "      IF (HELD_ROW_ < 0) THEN\n"
                          "        IF (EXISTS (SELECT 1 FROM " + table + " WHERE " +
                              QuoteIdentifier(columns[guard->column].name) + " = :" + value + " AND " +
                              QuoteIdentifier(guard->owner.name) + " IS DISTINCT FROM :" + owner + ")) THEN\n"
                          "          HELD_ROW_ = ROW_;\n",
                          "    ")
            << "  END\n"
            << "  PART_ = 0;\n"
            << "  ROW_ = 0;\n"
            << "  KEY_ = '';\n";
        for (std::size_t c = 0; c < columns.size(); ++c)
            sql << "  PREVIOUS" << c << "_ = '';\n";
    }
    std::ostringstream update;
    if (guard)
        update << "      IF (ROW_ = HELD_ROW_) THEN\n"
               << "      BEGIN\n"
               << "        SUSPEND;\n"
               << "        EXIT;\n"
               << "      END\n";
    update << "      BEGIN\n"
           << "        UPDATE " << table << " SET ";
    for (std::size_t c = 0; c < written; ++c)
        update << (c ? ", " : "") << QuoteIdentifier(columns[c].name) << " = :VALUE" << c << "_";
    update << " WHERE RDB$DB_KEY = :KEY_;\n"
           << "        WHEN ANY DO\n"
           << "        BEGIN\n"
           << "          REFUSED_ROW_ = ROW_;\n"
           << "          SUSPEND;\n"
           << "          EXCEPTION;\n"
           << "        END\n"
           << "      END\n";
    sql << EachRowSql(columns, keyLength, update.str(), "  ")
        << "  SUSPEND;\n"
        << "END";
    return sql.str();
}

std::vector<TRowGroupUpdate::TColumn> WithOwner(std::vector<TRowGroupUpdate::TColumn> columns,
                                                const std::optional<TRowGroupUpdate::TGuard>& guard)
{
    if (guard)
        columns.push_back(guard->owner);
    return columns;
}
}

TRowGroupUpdate::TRowGroupUpdate(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                 unsigned short dialect, const std::string& tableName, std::vector<TColumn> columns,
                                 unsigned keyLength, unsigned maxRows, std::optional<TGuard> guard)
    : columns_(WithOwner(std::move(columns), guard)), guarded_(guard.has_value()), keyLength_(keyLength),
      maxRows_(std::max(maxRows, 1u)),
      delta_(keyLength, MaxValueBytesOfEach(columns_)), maxRowBytes_(delta_.MaxRowBytes()), parts_(Parts)
{
    if (maxRowBytes_ > PartBytes)
        throw EComponentMisuse("TRowGroupUpdate", "a row's columns are too long to be written in a group");
    if (guard && guard->column + 1 >= columns_.size())
        throw EComponentMisuse("TRowGroupUpdate", "a guard names a column the group writes");

    const std::string sql = GroupBlockSql(tableName, columns_, keyLength_, guard);
    FbStatus status;
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declaredIn(statement_->getInputMetadata(&status));
    FbRef<Firebird::IMessageMetadata> declaredOut(statement_->getOutputMetadata(&status));
    input_ = std::make_unique<TFbMessage>(
        CoerceMetadata(*declaredIn, std::vector<TValueKind>(Parts, TValueKind::Text), std::vector<unsigned>(Parts, PartBytes)));
    output_ = std::make_unique<TFbMessage>(
        CoerceMetadata(*declaredOut, {TValueKind::Integer, TValueKind::Integer}, {0, 0}));
}

bool TRowGroupUpdate::HasRoomForRow() const
{
    return count_ < maxRows_ && (part_ + 1 < Parts || parts_[part_].size() + maxRowBytes_ <= PartBytes);
}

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
    if (parts_[part_].size() + maxRowBytes_ > PartBytes)
        ++part_;
    delta_.AppendKey(parts_[part_], key);
    ++count_;
    nextColumn_ = static_cast<unsigned>(columns_.size());
}

void TRowGroupUpdate::AddValue(std::optional<std::string_view> value)
{
    if (nextColumn_ == 0)
        throw EComponentMisuse("TRowGroupUpdate", "more values than columns");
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
    if (nextColumn_ != 0 && value.size() > columns_[columns_.size() - nextColumn_].maxBytes)
        throw EComponentMisuse("TRowGroupUpdate::AddText", "a text longer than its column");
    AddValue(value);
}

TRowGroupUpdate::TOutcome TRowGroupUpdate::Execute(Firebird::ITransaction& transaction)
{
    if (nextColumn_ != 0)
        throw EComponentMisuse("TRowGroupUpdate::Execute", "a row lacks values");
    const std::size_t rows = count_;
    for (unsigned p = 0; p < Parts; ++p)
        input_->SetText(p, parts_[p]);
    Clear();
    if (rows == 0)
        return {};

    FbRef<Firebird::IResultSet> cursor;
    TOutcome outcome;
    try {
        FbStatus status;
        cursor.Reset(statement_->openCursor(&status, &transaction, input_->Metadata(), input_->Buffer(),
                                            output_->Metadata(), 0));
        if (cursor->fetchNext(&status, output_->Buffer()) != Firebird::IStatus::RESULT_OK)
            throw EIBError("row group: the update block gave no answer", 0);
        const std::int32_t refusedRow = output_->Integer(0);
        const std::int32_t heldRow = output_->Integer(1);
        if (heldRow >= 0) {
            CloseQuietly(cursor);
            return {.written = static_cast<std::size_t>(heldRow), .held = true};
        }
        if (refusedRow < 0) {
            CloseQuietly(cursor);
            return {.written = rows};
        }
        outcome.written = static_cast<std::size_t>(refusedRow);
        // The refused row's own error comes with the next fetch.
        cursor->fetchNext(&status, output_->Buffer());
        outcome.refusal = EIBError("row group: a refused row raised no error", 0);
    } catch (const EIBError& error) {
        // Before a row number came back, the whole group is undone: nothing
        // of it was written.
        outcome.refusal = WithoutBlockFrames(error);
    }
    return outcome;
}
