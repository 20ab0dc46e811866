/*
 * Walks a table's rows forward and writes edits back in groups. Open describes the table, starts
 * the read and builds the row cache and the write queue; Next moves through the cache and fetches
 * a row when it runs past the last. Edit copies the current row, fields change the copy, and
 * leaving the row queues it; the queue is sent when full, at the end of the rows, and by Post,
 * First and Close. A refused row stops the write and brings the table back to it in edit mode. The
 * row counters are atomic so that another thread may read them.
 */
#include "components/IBTable.h"

#include "client/FbHandle.h"
#include "components/IBDatabase.h"
#include "components/IBField.h"
#include "components/IBTransaction.h"
#include "components/TableDescription.h"
#include "components/TableRows.h"
#include "bulk/WriteQueue.h"
#include "UserTexts.h"

#include <algorithm>
#include <variant>
#include <utility>

ENotAnIntegerColumn::ENotAnIntegerColumn(std::string_view table, std::string_view column)
    : std::runtime_error(ColumnNotIntegerText(column, table))
{
}

TIBTable::TIBTable(TIBDatabase& database, TIBTransaction& transaction, std::string tableName, unsigned bufferChunks,
                   unsigned writeGroupRows)
    : database_(database), transaction_(transaction), tableName_(std::move(tableName)), bufferChunks_(bufferChunks),
      writeGroupRows_(std::max(writeGroupRows, 1u)), groupSizer_(writeGroupRows_)
{
    // The transaction tells the table when the connection goes, so both
    // must be the same connection.
    if (&transaction_.DefaultDatabase() != &database_)
        throw EComponentMisuse("TIBTable", "a table's transaction must work on the table's database");
    // Last, after the check: a constructor that throws runs no destructor, and the transaction
    // would keep a pointer to a table that never was.
    transaction_.AddTable(*this);
}

TIBTable::~TIBTable()
{
    // The fields are still listed while the waiting rows go out; only then are they told, so that
    // a field destroyed later does not call back here.
    CloseQuietly();
    for (TField* field : std::exchange(fields_, {}))
        field->TableGone();
    if (!transactionGone_)
        transaction_.RemoveTable(*this);
}

void TIBTable::TransactionGone()
{
    CloseQuietly();
    // From here on the destructor leaves the transaction alone and Open refuses.
    transactionGone_ = true;
}

void TIBTable::DatabaseGone()
{
    CloseQuietly();
    databaseGone_ = true;
}

void TIBTable::AddField(TField& field)
{
    if (Active())
        throw EComponentMisuse("TIBTable::AddField", "fields cannot be added to an open table");
    fields_.push_back(&field);
}

void TIBTable::RemoveField(TField& field)
{
    // The layout and the changed-field bits go by position in fields_, so the table closes before
    // the positions shift.
    CloseQuietly();
    std::erase(fields_, &field);
}

void TIBTable::CloseQuietly()
{
    // Rows already left with changes count as written: they are sent now,
    // so the transaction's commit at its end keeps them. A refused one has
    // nobody left to be told about it.
    try {
        WritePendingRows();
    } catch (...) {
    }
    Drop();
}

// A field not in the list gives fields_.size(), which callers compare with to tell a stranger.
unsigned TIBTable::IndexOf(const TField& field) const
{
    const auto at = std::find(fields_.begin(), fields_.end(), &field);
    return static_cast<unsigned>(at - fields_.begin());
}

void TIBTable::SetFilter(const TField& field, std::string value)
{
    if (Active())
        throw EComponentMisuse("TIBTable::SetFilter", "the filter of an open table cannot change");
    if (IndexOf(field) == fields_.size())
        throw EComponentMisuse("TIBTable::SetFilter", "a filter names a field of its table");
    filter_ = TColumnEquals{field.FieldName(), std::move(value)};
}

void TIBTable::RequireNoPendingRows(const char* origin) const
{
    if (PendingRowCount() > 0 || state_ == TState::Edit)
        throw EComponentMisuse(origin, "rows are waiting to be written");
}

void TIBTable::SetWriteGuard(const TField& guarded, const TField& owner)
{
    // Rows left under one guard must not be sent under another, and an open edit counts as such a
    // row.
    RequireNoPendingRows("TIBTable::SetWriteGuard");
    if (IndexOf(guarded) == fields_.size() || IndexOf(owner) == fields_.size() || &guarded == &owner)
        throw EComponentMisuse("TIBTable::SetWriteGuard", "a guard names two fields of its table");
    writeGuard_ = TWriteGuard{IndexOf(guarded), IndexOf(owner), forms_.guardRangeProbe};
    // Without an open queue this does nothing; Open hands the stored guard to the queue it makes.
    GuardTheQueue();
}

void TIBTable::GuardTheQueue()
{
    if (queue_)
        queue_->SetGuard(writeGuard_);
}

void TIBTable::ClearWriteGuard()
{
    RequireNoPendingRows("TIBTable::ClearWriteGuard");
    writeGuard_.reset();
    GuardTheQueue();
}

void TIBTable::SetForms(const TTableForms& forms)
{
    if (Active())
        throw EComponentMisuse("TIBTable::SetForms", "an open table's forms cannot change");
    forms_ = forms;
    // The guard holds its own copy of this form, so the two setters may be called in either order.
    if (writeGuard_)
        writeGuard_->rangeProbe = forms_.guardRangeProbe;
}

void TIBTable::Open()
{
    if (Active())
        return;
    // changedFields_ has one bit for each field, hence 64 at most.
    if (fields_.empty() || fields_.size() > 64)
        throw EComponentMisuse("TIBTable::Open", "a table needs between 1 and 64 bound fields");
    if (transactionGone_ || databaseGone_)
        throw EComponentMisuse("TIBTable::Open", "the table's transaction or database is gone");
    database_.Open();
    transaction_.SetActive(true);
    try {
        std::vector<TTableRows::TColumn> columns;
        for (const TField* field : fields_) {
            const bool integer = field->DataKind() == TField::Kind::Integer;
            columns.push_back({field->FieldName(), integer ? TValueKind::Integer : TValueKind::Text, field->Size()});
        }
        std::vector<std::string> names;
        for (const auto& column : columns)
            names.push_back(column.name);
        const TTableDescription described = DescribeTable(database_, transaction_, tableName_, names, filter_);
        RequireIntegerColumns(described);
        filterCount_ = described.filterCount;
        groupSizer_.FitPageCacheWhereItMatters(forms_.groupsWithinPageCache, filterCount_,
                                               NamesAServer(database_.DatabaseName()),
                                               [this] { return database_.PageCache(); });
        // The connection may be another than the last open's, with another
        // round trip: the read's prepare tells it.
        groupSizer_.NewLink();
        linkPace_.Restart();
        rows_ = std::make_unique<TTableRows>(database_, transaction_, tableName_, columns, described, filter_,
                                             forms_.packedReads);
        groupSizer_.Answered(rows_->PreparedIn());
        // Each step needs the one before: the read gives the layout, the layout the cache's row
        // size, and the queue works on both.
        layout_ = rows_->Layout();
        cache_.emplace(layout_.RowSize(), bufferChunks_);
        queue_ = std::make_unique<TWriteQueue>(*database_.Handle(), *transaction_.Handle(), database_.SQLDialect(),
                                               tableName_, layout_, *cache_, rows_->PackedColumns(), writeGroupRows_,
                                               groupSizer_);
        queue_->SetDeltaRows(forms_.deltaRows);
        GuardTheQueue();
        state_ = TState::Browse;
        current_ = 0;
        eof_ = !FetchRow();
    } catch (...) {
        Close();
        throw;
    }
}

void TIBTable::RequireIntegerColumns(const TTableDescription& described) const
{
    for (const TField* field : fields_) {
        if (field->DataKind() != TField::Kind::Integer)
            continue;
        // A column the table lacks is left to the read, which says so.
        const auto found = described.columns.find(field->FieldName());
        if (found != described.columns.end() && !found->second.ExactInteger())
            throw ENotAnIntegerColumn(tableName_, field->FieldName());
    }
}

void TIBTable::Close()
{
    // If a row is refused this raises before Drop, and the table stays open on that row. An edit
    // not yet posted is not queued here, so it is lost.
    WritePendingRows();
    Drop();
}

void TIBTable::Drop()
{
    queue_.reset();
    CountWaitingRows();
    rows_.reset();
    readFailure_ = nullptr;
    filterCount_.reset();
    cache_.reset();
    editRow_.clear();
    changedFields_ = 0;
    current_ = 0;
    eof_ = true;
    state_ = TState::Inactive;
}

void TIBTable::First()
{
    if (!Active())
        throw EComponentMisuse("TIBTable::First", "table is not open");
    // The rows read again from here on must carry what was written.
    Post();
    current_ = 0;
    // Rows already read are walked again from the cache; a row is fetched only when the cache is
    // empty.
    eof_ = cache_->Count() == 0 && !FetchRow();
}

void TIBTable::Next()
{
    if (!Active())
        throw EComponentMisuse("TIBTable::Next", "table is not open");
    QueueEdit();
    if (queue_->Full())
        WritePendingRows();
    // FetchRow appends to the cache, so one step on is right either way: with 3 rows cached and
    // current_ at 2, a fetch makes 4 and current_ becomes 3. At the end current_ stays on the last
    // row.
    if (current_ + 1 < cache_->Count() || FetchRow()) {
        ++current_;
        eof_ = false;
    } else {
        WritePendingRows();
        eof_ = true;
    }
}

void TIBTable::Edit()
{
    if (state_ == TState::Edit)
        return;
    if (!Active() || cache_->Count() == 0)
        throw EComponentMisuse("TIBTable::Edit", "there is no row to edit");
    const std::byte* row = cache_->Row(current_);
    // The cached row keeps its old values while the copy changes, so Cancel has only to drop the
    // copy.
    editRow_.assign(row, row + layout_.RowSize());
    changedFields_ = 0;
    state_ = TState::Edit;
}

void TIBTable::Cancel()
{
    if (state_ != TState::Edit)
        return;
    editRow_.clear();
    changedFields_ = 0;
    state_ = TState::Browse;
}

std::size_t TIBTable::RecNo() const
{
    return Active() && cache_->Count() > 0 ? current_ + 1 : 0;
}

void TIBTable::Post()
{
    QueueEdit();
    WritePendingRows();
}

void TIBTable::QueueEdit()
{
    if (state_ != TState::Edit)
        return;
    if (changedFields_ != 0) {
        if (queue_->MustWriteBefore(changedFields_))
            WritePendingRows();
        queue_->Add(current_, editRow_, changedFields_);
        CountWaitingRows();
    }
    changedFields_ = 0;
    state_ = TState::Browse;
}

void TIBTable::WritePendingRows()
{
    if (PendingRowCount() != 0)
        WriteGroup(queue_->Count());
}

void TIBTable::WritePendingRowsPaced()
{
    // The size is asked anew for each group, so it can follow how the last one went;
    // WritePendingRows asks for the whole queue at once instead.
    while (PendingRowCount() != 0)
        WriteGroup(groupSizer_.PacedRows());
}

void TIBTable::WriteGroup(std::size_t most)
{
    // Counted before the write, so a refused group counts too.
    groupsWritten_.fetch_add(1, std::memory_order_relaxed);
    // However the write ends, RowsWaiting follows the queue, once the rows
    // written are counted: a reader that sees a group gone from the queue
    // sees it written.
    struct TCountWaiting
    {
        TIBTable& table;
        ~TCountWaiting() { table.CountWaitingRows(); }
    } countWaiting{*this};
    TWriteQueue::TWritten written = queue_->Write(most);
    linkPace_.Sent(written.bytes, written.elapsed);
    rowsWritten_.fetch_add(written.rows, std::memory_order_relaxed);
    if (!written.stopped)
        return;
    TWriteQueue::TStop& stopped = *written.stopped;
    // The table is put back on the row before the raise, so the caller can correct it and Post
    // again, or Cancel.
    ReturnToRefusedRow(stopped.index, std::move(stopped.row), stopped.changedFields);
    if (const auto* refusal = std::get_if<EIBError>(&stopped.reason))
        throw *refusal;
    // The guard is the one other reason to stop, so writeGuard_ is set here.
    throw EValueHeld(fields_[writeGuard_->guarded]->FieldName());
}

void TIBTable::ReturnToRefusedRow(std::size_t index, std::vector<std::byte> row, std::uint64_t changedFields)
{
    current_ = index;
    editRow_ = std::move(row);
    changedFields_ = changedFields;
    state_ = TState::Edit;
    eof_ = false;
}

bool TIBTable::FetchRow()
{
    if (readFailure_)
        std::rethrow_exception(readFailure_);
    if (!rows_)
        return false;
    bool fetched;
    try {
        const auto asked = std::chrono::steady_clock::now();
        fetched = rows_->Fetch();
        linkPace_.Received(rows_->AnswerBytes(), std::chrono::steady_clock::now() - asked);
    } catch (...) {
        // Until the table closes, every move past the rows read raises the
        // failure again: a row that cannot be read is never the end.
        readFailure_ = std::current_exception();
        // The rows left before this one are sent first, as they would have
        // been written already; a refused one is the earlier failure.
        WritePendingRows();
        throw;
    }
    if (!fetched)
        return false;
    rows_->Store(cache_->Append());
    rowsRead_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

std::size_t TIBTable::PendingRowCount() const
{
    return queue_ ? queue_->Count() : 0;
}

void TIBTable::CountWaitingRows()
{
    // The release store lets a thread that loads this count with acquire see the additions made to
    // the other counters before it.
    rowsWaiting_.store(PendingRowCount(), std::memory_order_release);
}

const std::byte* TIBTable::CurrentRow() const
{
    if (!Active())
        throw EComponentMisuse("TIBTable", "table is not open");
    // The edit copy hides the cached row, so fields read back what was just set.
    if (state_ == TState::Edit)
        return editRow_.data();
    return cache_->Count() == 0 ? nullptr : cache_->Row(current_);
}

std::byte* TIBTable::EditRow(const TField& field, unsigned index)
{
    if (state_ != TState::Edit)
        throw EComponentMisuse("TIBTable", "table not in edit mode: cannot change " + field.FieldName());
    // One bit per position: setting fields 0 and 3 gives 1 + 8 = 9. A field set to its old value
    // is marked all the same.
    changedFields_ |= std::uint64_t(1) << index;
    return editRow_.data();
}

bool TIBTable::Utf8Text(unsigned index) const
{
    // Needs an open table; SetAsString gets here after EditRow, which has made sure of it.
    return rows_->Utf8Texts()[index];
}
