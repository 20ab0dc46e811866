#pragma once

#include "bulk/PackedRows.h"
#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "components/TableDescription.h"
#include "rows/RowLayout.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;
class TPackedRowReader;

// Where an open table's rows come from, in the order given: a packed read
// (TPackedRowReader), many rows to a fetch, when the columns allow it, and
// the plain SELECT otherwise. Both give the same rows, in the same order,
// with the same failures. The columns as the table's description declares
// them decide the layout of the rows stored; the SELECT is prepared only
// where they do not allow the packed read (or the description lacks one,
// and the prepare then says why).
//
// It holds a statement and a cursor of the transaction and connection
// given, and must be destroyed before either ends (the table sees to it).
class TTableRows
{
public:
    struct TColumn
    {
        std::string name;
        TValueKind kind;        // Integer or Text
        unsigned minTextLength; // a text slot holds at least this many bytes
    };

    // The rows come in the order of the described primary key.
    TTableRows(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
               const std::vector<TColumn>& columns, const TTableDescription& described,
               const std::optional<TColumnEquals>& filter, bool packedReads);
    ~TTableRows();
    TTableRows(const TTableRows&) = delete;
    TTableRows& operator=(const TTableRows&) = delete;

    const TRowLayout& Layout() const { return layout_; }
    // Of each column, whether its texts are UTF-8.
    const std::vector<bool>& Utf8Texts() const { return utf8Texts_; }
    // The columns as the packed forms carry them, with their longest values.
    const std::vector<PackedRows::TColumn>& PackedColumns() const { return packedColumns_; }
    // How long the quickest of the statements' prepares took: a round trip
    // of the connection and next to nothing of the engine's time.
    std::chrono::steady_clock::duration PreparedIn() const { return preparedIn_; }

    // Moves to the next row; false past the last one, when the cursor
    // closes. A failure raises, and the cursor is then closed too: the
    // engine would go on past the row that failed, and a server would
    // report the end of the rows instead.
    bool Fetch();
    // The bytes of rows the last Fetch brought from the database, where the
    // rows come packed; zero when it took its row from an answer already
    // here, and for the plain SELECT, whose answers are small.
    std::size_t AnswerBytes() const { return answerBytes_; }
    // The row fetched, into a row of the layout.
    void Store(std::byte* row) const;
    void Close();

private:
    // Lays the rows out for these columns as declared; whether the packed
    // read can carry every one of them.
    bool LayOut(const std::vector<TColumn>& columns, const std::vector<TDeclaredColumn>& declared,
                unsigned keyLength);

    TRowLayout layout_;
    std::vector<bool> utf8Texts_;
    std::vector<PackedRows::TColumn> packedColumns_;
    FbRef<Firebird::IStatement> select_;
    std::chrono::steady_clock::duration preparedIn_ = std::chrono::steady_clock::duration::max();
    std::unique_ptr<TFbMessage> fetched_;
    // Rows come from one of these.
    FbRef<Firebird::IResultSet> cursor_;
    std::unique_ptr<TPackedRowReader> packedReader_;
    std::size_t answerBytes_ = 0;
};
