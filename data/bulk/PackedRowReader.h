#pragma once

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "bulk/PackedRows.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a table's rows, all of them or those a condition keeps, in a given
// order, with many rows in each row the server returns: a selectable
// EXECUTE BLOCK walks the table and packs the rows (see PackedRows.h) into
// two texts of up to 32 KB, so a fetch request brings tens of thousands of
// rows where a plain SELECT brings about a thousand. Over a slow link that
// is most of the reading's round trips saved. The rows come one at a time,
// in the order the walk reads them.
//
// A row that fails to be read fails as it would in a plain SELECT: the rows
// before it are delivered first, and the next move raises the failure, with
// the text the SELECT would have given.
//
// The cursor is opened on the attachment and transaction given; the reader
// must be destroyed before they end.
class TPackedRowReader
{
public:
    using TColumn = PackedRows::TColumn;

    // Which rows the walk reads: a condition on the table's columns with a
    // "?" for each text parameter (empty: every row), and their values.
    struct TCondition
    {
        std::string sql;
        std::vector<std::string> parameters;
    };

    // The ORDER BY clause of a read sorted by these columns; empty without any.
    static std::string OrderBy(const std::vector<std::string>& order);

    // Whether rows of these columns fit the packed texts.
    static bool CanRead(const std::vector<TColumn>& columns, unsigned keyLength);

    // The block that reads the rows; docs/sql holds it for PRODUTO.
    static std::string BlockSql(const std::string& tableName, const std::vector<TColumn>& columns,
                                const std::vector<std::string>& order, unsigned keyLength, const TCondition& where);

    // A key length of 0 reads no database key.
    TPackedRowReader(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction, unsigned short dialect,
                     const std::string& tableName, const std::vector<TColumn>& columns,
                     const std::vector<std::string>& order, unsigned keyLength, const TCondition& where = {});
    ~TPackedRowReader();
    TPackedRowReader(const TPackedRowReader&) = delete;
    TPackedRowReader& operator=(const TPackedRowReader&) = delete;

    // How long the statement's prepare took: one round trip, and next to
    // nothing of the engine's time.
    std::chrono::steady_clock::duration PreparedIn() const { return preparedIn_; }

    // Moves to the next row; false past the last one.
    bool Next();
    // The bytes of rows the last Next brought from the database; zero
    // when it took its row from an answer already here.
    std::size_t AnswerBytes() const { return answerBytes_; }
    // The current row's database key and values (an integer as its decimal
    // text), valid until the next move.
    std::string_view Key() const { return key_; }
    std::optional<std::string_view> Value(unsigned column) const { return values_[column]; }

private:
    std::vector<TColumn> columns_;
    unsigned keyLength_;
    FbRef<Firebird::IStatement> statement_;
    std::chrono::steady_clock::duration preparedIn_{};
    std::size_t answerBytes_ = 0;
    FbRef<Firebird::IResultSet> cursor_;
    std::unique_ptr<TFbMessage> output_;
    PackedRows::TReader rows_{{}}; // the packed text being read
    unsigned textsLeft_ = 0;       // of the row last fetched, not begun

    std::string_view key_;
    std::vector<std::optional<std::string_view>> values_;
};
