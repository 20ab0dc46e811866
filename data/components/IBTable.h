#pragma once

#include "components/TableDescription.h"
#include "rows/RowCache.h"
#include "rows/RowLayout.h"
#include "bulk/LinkPace.h"
#include "bulk/WriteGroupSizer.h"
#include "bulk/WriteGuard.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TField;
class TIBDatabase;
class TIBTransaction;
class TTableRows;
class TWriteQueue;

// The forms a table reads and writes in. Each defaults to the faster form,
// and the results are the same either way: the plainest forms are there for
// the benchmark, to measure what each mechanism buys. Most callers leave
// them alone.
struct TTableForms
{
    // Many rows packed into each row the server returns (TPackedRowReader),
    // not the plain SELECT.
    bool packedReads = true;
    // A write group's rows told by their difference, not each whole.
    bool deltaRows = true;
    // The write guard probes the new values' range before it looks rows up
    // one by one (TRowGroupUpdate).
    bool guardRangeProbe = true;
    // Write groups kept within half the engine's page cache where it is in
    // the process (TWriteGroupSizer).
    bool groupsWithinPageCache = true;
};

// A changed row the table did not write because another row holds the new
// value of its guarded column (see TIBTable::SetWriteGuard): no failure of
// the database, a rule of the table's user.
class EValueHeld : public std::runtime_error
{
public:
    explicit EValueHeld(const std::string& column)
        : std::runtime_error("the new value of " + column + " is held by another row")
    {
    }
};

// A bound integer field whose column holds other values than whole numbers
// (a text, a fraction, a floating point number): read as integers, two of
// its values could become one. Raised by Open before any row is read.
class ENotAnIntegerColumn : public std::runtime_error
{
public:
    ENotAnIntegerColumn(std::string_view table, std::string_view column);
};

// A table read through one cursor in primary-key order, with the bound
// fields only: every row, or with a filter only the rows whose column equals
// a value (the database's equality, which pads texts with blanks; the value
// travels as a parameter). Rows are fetched as the cursor needs them and kept in a
// compact cache that grows BufferChunks rows at a time. When the bound
// columns allow it, the server packs many rows into each row it returns
// (see TPackedRowReader), so a fetch over a network brings tens of thousands
// of rows; the rows, their order and their failures are the plain SELECT's. A changed row is
// written when the cursor leaves it: an update of the changed columns, found
// by the row's database key, which stays valid for as long as the
// transaction that read it (commit-retaining included).
//
// With WriteGroupRows above 1, the rows the cursor leaves changed wait in a
// queue (TWriteQueue) and go to the database together, up to that many in one round trip
// (fewer when the engine takes long over them, see TWriteGroupSizer):
// when the queue is full, when the cursor reaches the end of the table or
// goes back to the first row, on Post, before the transaction ends (commit,
// commit-retaining, rollback) and before the table closes. What the database
// and the caller see is what writing each row on leaving it gives: the same
// updates in the same order, and when one is refused, the rows before it
// written, the cursor back on the refused row in edit state with its new
// values, the rows after it unwritten and still read with their old values,
// and the refused row's own error raised.
//
// The transaction must work on the table's database. The table, its
// transaction and its database may be destroyed in any order (see
// TIBTransaction). Every member but RowsRead, RowsWritten and RowsWaiting
// belongs to the thread that works the table.
class TIBTable
{
public:
    enum class TState { Inactive, Browse, Edit };

    TIBTable(TIBDatabase& database, TIBTransaction& transaction, std::string tableName,
             unsigned bufferChunks = 1000, unsigned writeGroupRows = 1);
    ~TIBTable();
    TIBTable(const TIBTable&) = delete;
    TIBTable& operator=(const TIBTable&) = delete;

    const std::string& TableName() const { return tableName_; }
    unsigned WriteGroupRows() const { return writeGroupRows_; }

    // From the next Open on, only the rows whose column of this bound field
    // equals the value are read. Raises EComponentMisuse on an open table.
    void SetFilter(const TField& field, std::string value);
    // A changed row whose new value of the guarded field another row already
    // holds, with another value of the owner field, is not written: the
    // write stops before it as before a row the database refuses (the rows
    // before it written, the cursor back on it in edit state with its new
    // values, the rows after it unwritten), and EValueHeld is raised. The
    // rows looked at are those committed when the row is sent, by any user
    // (see TRowGroupUpdate). Both fields must be bound; no row may be
    // waiting to be written.
    void SetWriteGuard(const TField& guarded, const TField& owner);
    void ClearWriteGuard();

    // From the next Open on. Raises EComponentMisuse on an open table.
    void SetForms(const TTableForms& forms);
    TState State() const { return state_; }
    bool Active() const { return state_ != TState::Inactive; }

    // Connects and starts the transaction when needed, then runs the query.
    // Opening an open table does nothing.
    void Open();
    // Writes the rows waiting in the queue, then drops an edit not yet
    // written and every cached row. When a queued write is refused, the
    // table stays open on the refused row, as after a refused Post.
    void Close();

    // Moving off a row in edit state writes it first when it was changed;
    // a failed write leaves the cursor where it is, still in edit state.
    void First();
    void Next();
    // True once a move past the last row was tried, or when there are no rows.
    // A row that failed to be read is not the end: until the table is closed,
    // every move past the rows read raises that failure again.
    bool Eof() const { return eof_; }

    // How many rows the open table reads, where an active index leads with
    // the filter's column: counted through it by the database as the table
    // opened, in its transaction, in the request that asked for its key.
    // None without such an index, where counting would scan the table.
    std::optional<std::uint64_t> FilterCount() const { return filterCount_; }
    bool FilterIndexed() const { return filterCount_.has_value(); }
    // The current row's place in the rows read, from 1; 0 without a row.
    std::size_t RecNo() const;

    // Puts the current row into edit state; nothing happens when it is.
    void Edit();
    // Drops the changes of the row in edit state, back to browse.
    void Cancel();
    // Writes the row in edit state if it was changed, and every row waiting
    // before it; then back to browse.
    void Post();
    // Writes the rows waiting in the queue; the transaction calls it before
    // it ends.
    void WritePendingRows();
    // The same, in groups the engine writes in about the write group
    // sizer's target time each, the first of a few rows while its pace is
    // not known: so that rows keep moving while an ending writes them (the
    // ending of a cancelled press, which a watch on the rows' movement may
    // otherwise take for a frozen link), at a round trip a group.
    void WritePendingRowsPaced();
    std::size_t PendingRowCount() const;

    // Progress, readable from any thread while another works the table:
    // rows fetched from the database and rows written to it, counted over
    // the life of the table.
    std::uint64_t RowsRead() const { return rowsRead_.load(std::memory_order_relaxed); }
    std::uint64_t RowsWritten() const { return rowsWritten_.load(std::memory_order_relaxed); }
    // Changed rows waiting in the queue to be written: a group leaves it
    // once RowsWritten counts what the database wrote of it, so RowsWritten
    // read after this counts at least the rows that left.
    std::size_t RowsWaiting() const { return rowsWaiting_.load(std::memory_order_acquire); }
    // Groups of rows sent to be written, one request each.
    std::uint64_t GroupsWritten() const { return groupsWritten_.load(std::memory_order_relaxed); }
    // The round trip of the connection as the table measured it since it
    // last opened (its prepares, its write groups); zero before.
    std::chrono::steady_clock::duration RoundTrip() const { return groupSizer_.RoundTrip(); }
    // How long the link may need to move a large answer or write group
    // already under way, at the pace the table's transfers since it last
    // opened showed (see TLinkPace); zero on a link that moved none.
    std::chrono::steady_clock::duration LinkBacklog() const { return linkPace_.Backlog(); }

    std::size_t CachedRowCount() const { return cache_ ? cache_->Count() : 0; }
    std::size_t CachedBytes() const { return cache_ ? cache_->BytesReserved() : 0; }

private:
    friend class TField;
    friend class TIntegerField;
    friend class TStringField;

    friend class TIBTransaction;

    // From the transaction: it, or its connection, is being destroyed. The
    // table closes and cannot open again.
    void TransactionGone();
    void DatabaseGone();

    void AddField(TField& field);
    void RemoveField(TField& field);
    unsigned IndexOf(const TField& field) const;

    // For the fields, which read and write themselves in the current row.
    const std::byte* CurrentRow() const;
    // The edit buffer, with the field at index marked changed.
    std::byte* EditRow(const TField& field, unsigned index);
    // Whether the column at index holds UTF-8 text, cut by characters.
    bool Utf8Text(unsigned index) const;
    // Fetches the next row into the cache; false past the last one.
    bool FetchRow();
    // Leaves the edit state; a changed row joins the queue of rows to write.
    void QueueEdit();
    // Writes up to `most` of the rows queued, first first; a refused or held
    // row raises, as WritePendingRows says.
    void WriteGroup(std::size_t most);
    void RequireNoPendingRows(const char* origin) const;
    // RowsWaiting, after every change to the queue.
    void CountWaitingRows();
    // Raises ENotAnIntegerColumn for the first integer field whose column
    // is not one.
    void RequireIntegerColumns(const TTableDescription& described) const;
    // Gives the queue, if any, the guard set.
    void GuardTheQueue();
    // Back on a row whose write was refused, in edit state with its values.
    void ReturnToRefusedRow(std::size_t index, std::vector<std::byte> row, std::uint64_t changedFields);
    void Drop();
    void CloseQuietly();

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    std::string tableName_;
    unsigned bufferChunks_;
    unsigned writeGroupRows_;
    std::vector<TField*> fields_;
    std::optional<TColumnEquals> filter_;
    std::optional<std::uint64_t> filterCount_; // of the open table, when cheap to know
    std::optional<TWriteGuard> writeGuard_;
    TTableForms forms_;
    // Set when the component behind the reference above was destroyed first.
    bool transactionGone_ = false;
    bool databaseGone_ = false;

    TState state_ = TState::Inactive;
    TRowLayout layout_;
    std::optional<TRowCache> cache_;
    std::unique_ptr<TTableRows> rows_; // while open
    std::exception_ptr readFailure_;
    // Kept over presses: what it learned of the engine's pace still holds.
    TWriteGroupSizer groupSizer_;
    TLinkPace linkPace_; // since the table last opened
    std::unique_ptr<TWriteQueue> queue_; // while open

    std::size_t current_ = 0;
    bool eof_ = true;
    std::vector<std::byte> editRow_;
    std::uint64_t changedFields_ = 0;
    std::atomic<std::uint64_t> rowsRead_ = 0;
    std::atomic<std::uint64_t> rowsWritten_ = 0;
    std::atomic<std::uint64_t> groupsWritten_ = 0;
    std::atomic<std::size_t> rowsWaiting_ = 0;
};
