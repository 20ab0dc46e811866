#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// A column as the catalogue declares it: what a prepared SELECT of it would
// describe, told without preparing one.
struct TDeclaredColumn
{
    bool varyingText = false;  // VARCHAR
    unsigned length = 0;       // in bytes
    unsigned characterSet = 0; // of a text
    unsigned type = 0;         // RDB$FIELD_TYPE
    unsigned scale = 0;        // digits after the point of an exact number

    // SMALLINT, INTEGER, BIGINT, INT128, or NUMERIC or DECIMAL stored in one
    // of them with no digits after the point: a column whose values are
    // whole numbers, each read as itself. A text, a fraction or a floating
    // point number read as an integer would make two values one.
    bool ExactInteger() const;
};

// What a table's open needs to know of the table from the database's
// catalogue, asked in one request: over a network each request is a round
// trip, and a press on a catalogue with little to do is mostly round trips.
struct TTableDescription
{
    // The primary key's columns in order; empty without a primary key.
    std::vector<std::string> primaryKey;
    // The columns asked about that the table has, by name.
    std::map<std::string, TDeclaredColumn> columns;
    // The length of the table's database key; 0 when there is no such table.
    unsigned keyLength = 0;
    // With a filter whose column leads an active index: how many rows it
    // keeps, counted through that index in the transaction given. None
    // otherwise, where counting would scan the table.
    std::optional<std::uint64_t> filterCount;
};

// The filter: the rows whose column equals the value (a parameter).
struct TColumnEquals
{
    std::string column;
    std::string value;

    // Its condition, with a "?" for the value: the one place its SQL is
    // written, for the read and for the count alike.
    std::string ConditionSql() const;
};

// columns: the columns whose declared types are wanted.
TTableDescription DescribeTable(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                                const std::vector<std::string>& columns, const std::optional<TColumnEquals>& filter);
// A statement with a "?" for each parameter, and their values in order.
struct TSqlStatement
{
    std::string sql;
    std::vector<std::string> parameters;
};

// The statement DescribeTable runs; docs/sql holds it for PRODUTO.
TSqlStatement DescribeTableStatement(const std::string& tableName, const std::vector<std::string>& columns,
                                     const std::optional<TColumnEquals>& filter);
