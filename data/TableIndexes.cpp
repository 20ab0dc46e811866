/*
 * Asks the system tables, with one counting query, whether a column leads an active index of a
 * table. The names are compared as stored there, so their case must match.
 */
#include "TableIndexes.h"

#include "IBQuery.h"

bool ActiveIndexLeadsWith(TIBDatabase& database, TIBTransaction& transaction, const std::string& table,
                          const std::string& column)
{
    // An expression index has no segments; RDB$INDEX_INACTIVE is NULL or 0
    // for an active one.
    TIBQuery indexes(database, transaction,
                     "SELECT COUNT(*) FROM RDB$INDICES i"
                     " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
                     " WHERE i.RDB$RELATION_NAME = ? AND s.RDB$FIELD_NAME = ? AND s.RDB$FIELD_POSITION = 0"
                     " AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0",
                     {TIBQuery::TColumnKind::Integer});
    indexes.Open({table, column});
    // COUNT returns a row even when nothing matches, so the number decides.
    const bool found = indexes.Next() && indexes.Integer(0) > 0;
    indexes.Close();
    return found;
}
