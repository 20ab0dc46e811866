#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// What a table's open needs to know of the table from the database's
// catalogue, asked in one request: over a network each request is a round
// trip, and a press on a catalogue with little to do is mostly round trips.
struct TTableDescription
{
    // The primary key's columns in order; empty without a primary key.
    std::vector<std::string> primaryKey;
    // With a filter whose column leads an active index: how many rows it
    // keeps, counted through that index in the transaction given. None
    // otherwise, where counting would scan the table.
    std::optional<std::uint64_t> filterCount;
};

// A condition in SQL over a table's columns, a "?" for each value, which
// travels as a parameter.
struct TSqlCondition
{
    std::string sql;
    std::vector<std::string> values;
};

// The filter: the rows whose column equals the value (a parameter).
struct TColumnEquals
{
    std::string column;
    std::string value;
    // Where no active index leads with the column, the database finds the
    // rows by a scan; the rows this condition keeps are then read with them,
    // at no further scan. Where such an index serves the filter, they would
    // cost a scan of their own and are not read.
    std::optional<TSqlCondition> alsoWhenScanned;
};

TTableDescription DescribeTable(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                                const std::optional<TColumnEquals>& filter);
