#include "RowGroupUpdate.h"

#include "IBError.h"
#include "SqlIdentifier.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace
{
// A packed value: "1" for NULL, or "0", the byte length in five digits and
// the bytes themselves.
constexpr unsigned ValueHeaderBytes = 6;
constexpr unsigned IntegerTextBytes = 11; // "-2147483648"
// The longest VARCHAR a parameter can be, and what a whole message may hold
// on every server from 2.5 on.
constexpr unsigned MaxVarcharBytes = 32765;
constexpr unsigned MaxMessageBytes = 60000;

unsigned PackedBytes(const TRowGroupUpdate::TColumn& column)
{
    return ValueHeaderBytes + (column.kind == TValueKind::Integer ? IntegerTextBytes : column.maxBytes);
}

// The block behind a group: it walks the packed rows and updates them one by
// one. Each update sits in a block of its own whose handler hands the
// refused row's number back (SUSPEND) and then raises its error again: the
// fetch that delivers the number keeps the rows before it, and the next
// fetch carries the row's own error.
std::string GroupBlockSql(const std::string& tableName, const std::vector<TRowGroupUpdate::TColumn>& columns,
                          unsigned keyLength, unsigned capacity)
{
    const std::string table = QuoteIdentifier(tableName);
    const std::string keyType = "CHAR(" + std::to_string(keyLength) + ") CHARACTER SET OCTETS";
    std::ostringstream sql;
    sql << "EXECUTE BLOCK (ROW_COUNT_ INTEGER = ?, KEYS_ VARCHAR(" << capacity * keyLength
        << ") CHARACTER SET OCTETS = ?";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << ", VALUES" << c << "_ VARCHAR(" << capacity * PackedBytes(columns[c]) << ") CHARACTER SET NONE = ?";
    sql << ")\nRETURNS (REFUSED_ROW_ INTEGER)\nAS\n"
        << "  DECLARE ROW_ INTEGER = 0;\n"
        << "  DECLARE LENGTH_ INTEGER;\n"
        << "  DECLARE KEY_ " << keyType << ";\n";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        sql << "  DECLARE AT" << c << "_ INTEGER = 1;\n"
            << "  DECLARE VALUE" << c << "_ TYPE OF COLUMN " << table << "." << QuoteIdentifier(columns[c].name)
            << ";\n";
    }
    sql << "BEGIN\n"
        << "  REFUSED_ROW_ = -1;\n"
        << "  WHILE (ROW_ < ROW_COUNT_) DO\n"
        << "  BEGIN\n"
        << "    KEY_ = SUBSTRING(KEYS_ FROM ROW_ * " << keyLength << " + 1 FOR " << keyLength << ");\n";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string at = "AT" + std::to_string(c) + "_";
        const std::string packed = "VALUES" + std::to_string(c) + "_";
        const std::string value = "VALUE" + std::to_string(c) + "_";
        sql << "    IF (SUBSTRING(" << packed << " FROM " << at << " FOR 1) = '1') THEN\n"
            << "    BEGIN\n"
            << "      " << value << " = NULL;\n"
            << "      " << at << " = " << at << " + 1;\n"
            << "    END\n"
            << "    ELSE\n"
            << "    BEGIN\n"
            << "      LENGTH_ = CAST(SUBSTRING(" << packed << " FROM " << at << " + 1 FOR 5) AS INTEGER);\n"
            << "      " << value << " = SUBSTRING(" << packed << " FROM " << at << " + 6 FOR LENGTH_);\n"
            << "      " << at << " = " << at << " + 6 + LENGTH_;\n"
            << "    END\n";
    }
    sql << "    BEGIN\n"
        << "      UPDATE " << table << " SET ";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << (c ? ", " : "") << QuoteIdentifier(columns[c].name) << " = :VALUE" << c << "_";
    sql << " WHERE RDB$DB_KEY = :KEY_;\n"
        << "      WHEN ANY DO\n"
        << "      BEGIN\n"
        << "        REFUSED_ROW_ = ROW_;\n"
        << "        SUSPEND;\n"
        << "        EXCEPTION;\n"
        << "      END\n"
        << "    END\n"
        << "    ROW_ = ROW_ + 1;\n"
        << "  END\n"
        << "  SUSPEND;\n"
        << "END";
    return sql.str();
}

// The refused row's error as its own update would have raised it: the
// engine adds where in the block it happened, which is ours, not the
// user's business.
EIBError WithoutBlockFrames(const EIBError& error)
{
    std::istringstream lines(error.what());
    std::string kept;
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view text = std::string_view(line).substr(line.starts_with('-') ? 1 : 0);
        if (text.starts_with("At block line:"))
            continue;
        kept += (kept.empty() ? "" : "\n") + line;
    }
    return error.WithMessage(kept);
}
}

unsigned TRowGroupUpdate::CapacityFor(const std::vector<TColumn>& columns, unsigned keyLength, unsigned maxRows)
{
    unsigned capacity = std::min(maxRows, MaxVarcharBytes / std::max(keyLength, 1u));
    unsigned rowBytes = keyLength;
    for (const auto& column : columns) {
        capacity = std::min(capacity, MaxVarcharBytes / PackedBytes(column));
        rowBytes += PackedBytes(column);
    }
    capacity = std::min(capacity, MaxMessageBytes / rowBytes);
    return std::max(capacity, 1u);
}

TRowGroupUpdate::TRowGroupUpdate(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                 unsigned short dialect, const std::string& tableName, std::vector<TColumn> columns,
                                 unsigned keyLength, unsigned capacity)
    : columns_(std::move(columns)), keyLength_(keyLength), capacity_(capacity), values_(columns_.size())
{
    const std::string sql = GroupBlockSql(tableName, columns_, keyLength_, capacity_);
    FbStatus status;
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));

    std::vector<TValueKind> kinds{TValueKind::Integer, TValueKind::Text};
    std::vector<unsigned> lengths{0, capacity_ * keyLength_};
    for (const auto& column : columns_) {
        kinds.push_back(TValueKind::Text);
        lengths.push_back(capacity_ * PackedBytes(column));
    }
    FbRef<Firebird::IMessageMetadata> declaredIn(statement_->getInputMetadata(&status));
    FbRef<Firebird::IMessageMetadata> declaredOut(statement_->getOutputMetadata(&status));
    input_ = std::make_unique<TFbMessage>(CoerceMetadata(*declaredIn, kinds, lengths));
    output_ = std::make_unique<TFbMessage>(CoerceMetadata(*declaredOut, {TValueKind::Integer}, {0}));
}

void TRowGroupUpdate::Clear()
{
    count_ = 0;
    nextColumn_ = 0;
    keys_.clear();
    for (auto& packed : values_)
        packed.clear();
}

void TRowGroupUpdate::AddRow(std::string_view key)
{
    if (count_ == capacity_ || nextColumn_ != 0 || key.size() != keyLength_)
        throw EComponentMisuse("TRowGroupUpdate::AddRow", "a row does not fit");
    keys_.append(key);
    ++count_;
    nextColumn_ = static_cast<unsigned>(columns_.size());
}

void TRowGroupUpdate::AddValue(std::string_view encoded, bool isNull)
{
    if (nextColumn_ == 0)
        throw EComponentMisuse("TRowGroupUpdate", "more values than columns");
    std::string& packed = values_[columns_.size() - nextColumn_--];
    if (isNull) {
        packed += '1';
        return;
    }
    char header[ValueHeaderBytes + 1];
    std::snprintf(header, sizeof header, "0%05u", static_cast<unsigned>(encoded.size()));
    packed.append(header, ValueHeaderBytes);
    packed.append(encoded);
}

void TRowGroupUpdate::AddNull()
{
    AddValue({}, true);
}

void TRowGroupUpdate::AddInteger(std::int32_t value)
{
    char digits[IntegerTextBytes + 1];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    AddValue(std::string_view(digits, static_cast<std::size_t>(end - digits)), false);
}

void TRowGroupUpdate::AddText(std::string_view value)
{
    if (value.size() > columns_[columns_.size() - nextColumn_].maxBytes)
        throw EComponentMisuse("TRowGroupUpdate::AddText", "a text longer than its column");
    AddValue(value, false);
}

std::size_t TRowGroupUpdate::Execute(Firebird::ITransaction& transaction, std::optional<EIBError>& failure)
{
    if (nextColumn_ != 0)
        throw EComponentMisuse("TRowGroupUpdate::Execute", "a row lacks values");
    const std::size_t rows = count_;
    input_->SetInteger(0, static_cast<std::int32_t>(rows));
    input_->SetText(1, keys_);
    for (unsigned c = 0; c < values_.size(); ++c)
        input_->SetText(2 + c, values_[c]);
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
