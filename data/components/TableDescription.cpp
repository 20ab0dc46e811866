#include "components/TableDescription.h"

#include "client/SqlIdentifier.h"
#include "components/IBQuery.h"

#include <string_view>

namespace
{
std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}
}

TTableDescription DescribeTable(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                                const std::optional<TColumnEquals>& filter)
{
    std::string sql =
        "SELECT 0, s.RDB$FIELD_POSITION, s.RDB$FIELD_NAME, CAST(NULL AS INTEGER) FROM RDB$RELATION_CONSTRAINTS c"
        " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
        " WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = ?";
    std::vector<std::string> parameters{tableName};
    if (filter) {
        // The count's subquery runs only where the index makes it a walk of
        // that index. An expression index has no segments;
        // RDB$INDEX_INACTIVE is NULL or 0 for an active one.
        sql += " UNION ALL SELECT 1, 0, NULL, CASE WHEN EXISTS (SELECT 1 FROM RDB$INDICES i"
               " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
               " WHERE i.RDB$RELATION_NAME = ? AND s.RDB$FIELD_NAME = ? AND s.RDB$FIELD_POSITION = 0"
               " AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0)"
               " THEN (SELECT COUNT(*) FROM " + QuoteIdentifier(tableName) + " WHERE " +
               QuoteIdentifier(filter->column) + " = ?) END FROM RDB$DATABASE";
        parameters.insert(parameters.end(), {tableName, filter->column, filter->value});
    }
    sql += " ORDER BY 1, 2";
    TIBQuery described(database, transaction, sql,
                       {TIBQuery::TColumnKind::Integer, TIBQuery::TColumnKind::Integer, TIBQuery::TColumnKind::Text,
                        TIBQuery::TColumnKind::Integer});
    described.Open(parameters);
    TTableDescription description;
    while (described.Next()) {
        if (described.Integer(0) == 0)
            description.primaryKey.emplace_back(TrimRight(described.Text(2)));
        else if (!described.IsNull(3))
            description.filterCount = static_cast<std::uint64_t>(described.Integer(3));
    }
    return description;
}
