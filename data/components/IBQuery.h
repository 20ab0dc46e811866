#pragma once

#include "client/FbRef.h"
#include "components/TransactionCursor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFbMessage;
class TIBDatabase;
class TIBTransaction;

// A statement that returns rows, run in a transaction of the caller's: its
// parameters are texts (the engine converts them to the declared types) and
// its columns are read as the kinds given, Integer or Text. Failures of the
// client or the engine raise EIBError.
//
// Its transaction refuses to end while the query's cursor is open (see
// TTransactionCursor): close the query, or read it to its end, first. It
// belongs to the thread that works the connection.
class TIBQuery : public TTransactionCursor
{
public:
    enum class TColumnKind { Integer, Text };

    TIBQuery(TIBDatabase& database, TIBTransaction& transaction, std::string sql, std::vector<TColumnKind> columns);
    ~TIBQuery();

    // Prepares the statement (once) and runs it with one text per parameter.
    void Open(const std::vector<std::string>& parameters);
    // Moves to the next row; false at the end, when the query closes itself.
    bool Next();
    void Close();

    // The current row's column, from the first Next() that returned true.
    // A Text view stays valid until the next move.
    bool IsNull(unsigned column) const;
    std::int32_t Integer(unsigned column) const;
    std::string_view Text(unsigned column) const;

private:
    bool CursorOpen() const override { return static_cast<bool>(cursor_); }
    void Release() noexcept override;

    std::string sql_;
    std::vector<TColumnKind> columns_;
    FbRef<Firebird::IStatement> statement_;
    FbRef<Firebird::IResultSet> cursor_;
    std::unique_ptr<TFbMessage> row_;
};
