#include "components/TableDescription.h"

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "client/SqlIdentifier.h"
#include "components/IBDatabase.h"
#include "components/IBTransaction.h"
#include "UserTexts.h"

#include <charconv>
#include <map>
#include <string_view>

namespace
{
// Each key column travels as its position (two digits), its name's length
// in bytes (three digits) and its name, so no character a quoted name may
// hold can split it; LIST joins them with commas in no set order.
constexpr unsigned PositionDigits = 2;
constexpr unsigned LengthDigits = 3;
// The longest lists: 16 key columns, 64 columns asked about, each name of
// up to 63 characters of 4 bytes.
constexpr unsigned KeyListCharacters = 1100;
constexpr unsigned ColumnListCharacters = 4400;
constexpr unsigned BytesPerCharacter = 4;

[[noreturn]] void Unreadable()
{
    throw EIBError(UnreadableDescriptionText(), 0);
}

unsigned DigitsAt(std::string_view list, std::size_t at, unsigned digits)
{
    unsigned value = 0;
    const char* first = list.data() + at;
    if (at + digits > list.size() || std::from_chars(first, first + digits, value).ptr != first + digits)
        Unreadable();
    return value;
}

// A name told as its length in bytes and its bytes, from at, which moves
// past it.
std::string NameAt(std::string_view list, std::size_t& at)
{
    const unsigned length = DigitsAt(list, at, LengthDigits);
    at += LengthDigits;
    if (at + length > list.size())
        Unreadable();
    std::string name(list.substr(at, length));
    at += length;
    return name;
}

std::vector<std::string> KeyColumnsFromList(std::string_view list)
{
    std::map<unsigned, std::string> byPosition;
    std::size_t at = 0;
    while (at < list.size()) {
        const unsigned position = DigitsAt(list, at, PositionDigits);
        at += PositionDigits;
        byPosition.emplace(position, NameAt(list, at));
        at += 1; // the comma
    }
    std::vector<std::string> columns;
    for (auto& [position, name] : byPosition)
        columns.push_back(std::move(name));
    return columns;
}

// Each column as its name (as above), its type, length, character set and
// scale, in fixed widths.
constexpr unsigned TypeDigits = 3;
constexpr unsigned FieldLengthDigits = 5;
constexpr unsigned CharacterSetDigits = 3;
constexpr unsigned ScaleDigits = 2;
// RDB$FIELD_TYPE values.
constexpr unsigned VaryingTextType = 37;
constexpr unsigned SmallintType = 7;
constexpr unsigned IntegerType = 8;
constexpr unsigned BigintType = 16;
constexpr unsigned Int128Type = 26;

std::map<std::string, TDeclaredColumn> DeclaredColumnsFromList(std::string_view list)
{
    std::map<std::string, TDeclaredColumn> columns;
    std::size_t at = 0;
    while (at < list.size()) {
        std::string name = NameAt(list, at);
        TDeclaredColumn column;
        column.varyingText = DigitsAt(list, at, TypeDigits) == VaryingTextType;
        column.type = DigitsAt(list, at, TypeDigits);
        column.length = DigitsAt(list, at + TypeDigits, FieldLengthDigits);
        column.characterSet = DigitsAt(list, at + TypeDigits + FieldLengthDigits, CharacterSetDigits);
        column.scale = DigitsAt(list, at + TypeDigits + FieldLengthDigits + CharacterSetDigits, ScaleDigits);
        at += TypeDigits + FieldLengthDigits + CharacterSetDigits + ScaleDigits + 1; // and the comma
        columns.emplace(std::move(name), column);
    }
    return columns;
}

std::string Digits(const std::string& value, unsigned digits)
{
    const std::string width = std::to_string(digits);
    return "LPAD(CAST(" + value + " AS VARCHAR(" + width + ")), " + width + ", '0')";
}
}

bool TDeclaredColumn::ExactInteger() const
{
    const bool integerStorage =
        type == SmallintType || type == IntegerType || type == BigintType || type == Int128Type;
    return integerStorage && scale == 0;
}

std::string TColumnEquals::ConditionSql() const
{
    return QuoteIdentifier(column) + " = ?";
}

TSqlStatement DescribeTableStatement(const std::string& tableName, const std::vector<std::string>& columns,
                                     const std::optional<TColumnEquals>& filter)
{
    const std::string keyName = "TRIM(TRAILING FROM s.RDB$FIELD_NAME)";
    const std::string columnName = "TRIM(TRAILING FROM rf.RDB$FIELD_NAME)";
    TSqlStatement statement;
    std::string& sql = statement.sql;
    std::vector<std::string>& parameters = statement.parameters;
    // The key's columns.
    sql = "SELECT\n  CAST((SELECT LIST(" + Digits("s.RDB$FIELD_POSITION", PositionDigits) + "\n    || " +
          Digits("OCTET_LENGTH(" + keyName + ")", LengthDigits) + "\n    || " + keyName + ", ',')\n"
          "    FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME\n"
          "    WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = ?)\n"
          "    AS VARCHAR(" + std::to_string(KeyListCharacters) + ") CHARACTER SET UTF8),\n";
    parameters.push_back(tableName);
    if (filter) {
        // The count's subquery runs only where the index makes it a walk of
        // that index. An expression index has no segments;
        // RDB$INDEX_INACTIVE is NULL or 0 for an active one.
        sql += "  CASE WHEN EXISTS (SELECT 1 FROM RDB$INDICES i\n"
               "    JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME\n"
               "    WHERE i.RDB$RELATION_NAME = ? AND s.RDB$FIELD_NAME = ? AND s.RDB$FIELD_POSITION = 0\n"
               "    AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0)\n"
               "    THEN (SELECT COUNT(*) FROM " + QuoteIdentifier(tableName) + " WHERE " + filter->ConditionSql() +
               ") END,\n";
        parameters.insert(parameters.end(), {tableName, filter->column, filter->value});
    } else {
        sql += "  CAST(NULL AS INTEGER),\n";
    }
    // The columns' declared types, from the domains they are made of.
    parameters.push_back(tableName);
    std::string marks;
    for (const auto& column : columns) {
        marks += marks.empty() ? "?" : ", ?";
        parameters.push_back(column);
    }
    sql += "  CAST((SELECT LIST(" + Digits("OCTET_LENGTH(" + columnName + ")", LengthDigits) + "\n    || " +
           columnName + "\n    || " + Digits("f.RDB$FIELD_TYPE", TypeDigits) + "\n    || " +
           Digits("f.RDB$FIELD_LENGTH", FieldLengthDigits) + "\n    || " +
           Digits("COALESCE(f.RDB$CHARACTER_SET_ID, 0)", CharacterSetDigits) + "\n    || " +
           // The scale is 0 or negative: the digits after the point.
           Digits("-COALESCE(f.RDB$FIELD_SCALE, 0)", ScaleDigits) + ", ',')\n"
           "    FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE\n"
           "    WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME IN (" + (marks.empty() ? "NULL" : marks) + "))\n"
           "    AS VARCHAR(" + std::to_string(ColumnListCharacters) + ") CHARACTER SET UTF8),\n"
           "  (SELECT r.RDB$DBKEY_LENGTH FROM RDB$RELATIONS r WHERE r.RDB$RELATION_NAME = ?)\n"
           "FROM RDB$DATABASE";
    parameters.push_back(tableName);
    return statement;
}

// One statement run without a prepare of its own, which over a network is
// one round trip where a prepared query takes two.
TTableDescription DescribeTable(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                                const std::vector<std::string>& columns, const std::optional<TColumnEquals>& filter)
{
    const auto [sql, parameters] = DescribeTableStatement(tableName, columns, filter);
    std::vector<unsigned> lengths;
    for (const auto& parameter : parameters)
        lengths.push_back(static_cast<unsigned>(parameter.size()));
    TFbMessage input(MessageMetadata(std::vector<TValueKind>(parameters.size(), TValueKind::Text), lengths));
    for (unsigned i = 0; i < parameters.size(); ++i)
        input.SetText(i, parameters[i]);
    TFbMessage output(MessageMetadata({TValueKind::Text, TValueKind::Integer, TValueKind::Text, TValueKind::Integer},
                                      {KeyListCharacters * BytesPerCharacter, 0,
                                       ColumnListCharacters * BytesPerCharacter, 0}));
    FbStatus status;
    database.Handle()->execute(&status, transaction.Handle(), 0, sql.c_str(), database.SQLDialect(),
                               input.Metadata(), input.Buffer(), output.Metadata(), output.Buffer());

    TTableDescription description;
    if (!output.IsNull(0))
        description.primaryKey = KeyColumnsFromList(output.Text(0));
    if (!output.IsNull(1))
        description.filterCount = static_cast<std::uint64_t>(output.Integer(1));
    if (!output.IsNull(2))
        description.columns = DeclaredColumnsFromList(output.Text(2));
    if (!output.IsNull(3))
        description.keyLength = static_cast<unsigned>(output.Integer(3));
    return description;
}
