#include "components/TableDescription.h"

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "client/SqlIdentifier.h"
#include "components/IBDatabase.h"
#include "components/IBTransaction.h"

#include <algorithm>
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
constexpr unsigned KeyColumnsBytes = 32765;

unsigned DigitsAt(std::string_view text, std::size_t at, unsigned digits)
{
    unsigned value = 0;
    const char* first = text.data() + at;
    if (at + digits > text.size() || std::from_chars(first, first + digits, value).ptr != first + digits)
        throw EIBError("the database described the primary key in a form this program cannot read", 0);
    return value;
}

std::vector<std::string> KeyColumnsFromList(std::string_view list)
{
    std::map<unsigned, std::string> byPosition;
    std::size_t at = 0;
    while (at < list.size()) {
        const unsigned position = DigitsAt(list, at, PositionDigits);
        const unsigned length = DigitsAt(list, at + PositionDigits, LengthDigits);
        at += PositionDigits + LengthDigits;
        if (at + length > list.size())
            throw EIBError("the database described the primary key in a form this program cannot read", 0);
        byPosition.emplace(position, std::string(list.substr(at, length)));
        at += length + 1; // and the comma
    }
    std::vector<std::string> columns;
    for (auto& [position, name] : byPosition)
        columns.push_back(std::move(name));
    return columns;
}
}

// One statement run without a prepare of its own, which over a network is
// one round trip where a prepared query takes two.
TTableDescription DescribeTable(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                                const std::optional<TColumnEquals>& filter)
{
    const std::string name = "TRIM(TRAILING FROM s.RDB$FIELD_NAME)";
    std::string sql =
        "SELECT CAST((SELECT LIST(LPAD(CAST(s.RDB$FIELD_POSITION AS VARCHAR(2)), 2, '0')"
        " || LPAD(CAST(OCTET_LENGTH(" + name + ") AS VARCHAR(3)), 3, '0') || " + name + ", ',')"
        " FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
        " WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = ?)"
        " AS VARCHAR(8191) CHARACTER SET UTF8), ";
    std::vector<std::string> parameters{tableName};
    if (filter) {
        // The count's subquery runs only where the index makes it a walk of
        // that index. An expression index has no segments;
        // RDB$INDEX_INACTIVE is NULL or 0 for an active one.
        sql += "CASE WHEN EXISTS (SELECT 1 FROM RDB$INDICES i"
               " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
               " WHERE i.RDB$RELATION_NAME = ? AND s.RDB$FIELD_NAME = ? AND s.RDB$FIELD_POSITION = 0"
               " AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0)"
               " THEN (SELECT COUNT(*) FROM " + QuoteIdentifier(tableName) + " WHERE " +
               QuoteIdentifier(filter->column) + " = ?) END";
        parameters.insert(parameters.end(), {tableName, filter->column, filter->value});
    } else {
        sql += "CAST(NULL AS INTEGER)";
    }
    sql += " FROM RDB$DATABASE";

    std::vector<unsigned> lengths;
    for (const auto& parameter : parameters)
        lengths.push_back(static_cast<unsigned>(parameter.size()));
    TFbMessage input(MessageMetadata(std::vector<TValueKind>(parameters.size(), TValueKind::Text), lengths));
    for (unsigned i = 0; i < parameters.size(); ++i)
        input.SetText(i, parameters[i]);
    TFbMessage output(MessageMetadata({TValueKind::Text, TValueKind::Integer}, {KeyColumnsBytes, 0}));
    FbStatus status;
    database.Handle()->execute(&status, transaction.Handle(), 0, sql.c_str(), database.SQLDialect(),
                               input.Metadata(), input.Buffer(), output.Metadata(), output.Buffer());

    TTableDescription description;
    if (!output.IsNull(0))
        description.primaryKey = KeyColumnsFromList(output.Text(0));
    if (!output.IsNull(1))
        description.filterCount = static_cast<std::uint64_t>(output.Integer(1));
    return description;
}
