#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TIBDatabase;
class TIBQuery;
class TIBTransaction;
class TPackedRowReader;

// The rows of a table whose text column lies between two values, each read
// as that row's integer column and text column, in no given order.
//
// Over a network a plain SELECT brings about a thousand rows a request; this
// reads them packed, thousands a request, as the table's walk does, unless
// the text column is fixed-length (CHAR), which a plain SELECT reads. Values
// travel as parameters. Failures raise EIBError.
//
// It must be destroyed before its transaction ends and its connection
// closes, on the thread that works the connection.
class TIBRangeQuery
{
public:
    TIBRangeQuery(TIBDatabase& database, TIBTransaction& transaction, std::string tableName,
                  std::string integerColumn, std::string textColumn);
    ~TIBRangeQuery();
    TIBRangeQuery(const TIBRangeQuery&) = delete;
    TIBRangeQuery& operator=(const TIBRangeQuery&) = delete;

    // Runs the query for the text values from lowest to highest, both included.
    void Open(const std::string& lowest, const std::string& highest);
    // Moves to the next row; false at the end. Rows whose integer or text is
    // NULL are not read (the text's never is, in range).
    bool Next();

    // The current row's values, from the first Next() that returned true.
    // The text stays valid until the next move.
    std::int32_t Integer() const { return integer_; }
    std::string_view Text() const { return text_; }

private:
    TIBDatabase& database_;
    TIBTransaction& transaction_;
    std::string tableName_;
    std::string integerColumn_;
    std::string textColumn_;
    std::unique_ptr<TPackedRowReader> packed_;
    std::unique_ptr<TIBQuery> plain_;
    std::int32_t integer_ = 0;
    std::string_view text_;
};
