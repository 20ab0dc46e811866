#pragma once

#include "components/TransactionCursor.h"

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
// Its transaction refuses to end while the query's cursor is open (see
// TTransactionCursor): read it to its end, or destroy it, first. It belongs
// to the thread that works the connection.
class TIBRangeQuery : public TTransactionCursor
{
public:
    TIBRangeQuery(TIBDatabase& database, TIBTransaction& transaction, std::string tableName,
                  std::string integerColumn, std::string textColumn);
    ~TIBRangeQuery();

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
    bool CursorOpen() const override { return static_cast<bool>(packed_); }
    void Release() noexcept override;

    std::string tableName_;
    std::string integerColumn_;
    std::string textColumn_;
    std::unique_ptr<TPackedRowReader> packed_;
    std::unique_ptr<TIBQuery> plain_;
    std::int32_t integer_ = 0;
    std::string_view text_;
};
