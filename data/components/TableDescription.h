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

// The filter: the rows whose column equals the value (the value travels as
// a parameter).
struct TColumnEquals
{
    std::string column;
    std::string value;
};

TTableDescription DescribeTable(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                                const std::optional<TColumnEquals>& filter);
