/*
 * Collects changed rows until they are worth a round trip, sends them as one group and copies what
 * was written into the row cache. Adding a row packs it into the prepared group for its set of
 * fields and keeps its index and bytes alongside. Writing sends that group, then uses the kept
 * bytes to update the cache, to report a row the write stopped at, or to refill the group after a
 * partial send. Callers ask whether the queue must be written first, write if so, and then add.
 */
#include "bulk/WriteQueue.h"

#include <algorithm>
#include <chrono>
#include <utility>

// Nothing is prepared here: a statement is made when the first row of a set of fields arrives. The
// attachment, transaction, layout, cache and sizer are held by reference and must outlive the
// queue.
TWriteQueue::TWriteQueue(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                         unsigned short dialect, std::string tableName, const TRowLayout& layout, TRowCache& cache,
                         std::vector<PackedRows::TColumn> fields, unsigned maxRows, TWriteGroupSizer& sizer)
    : attachment_(attachment), transaction_(transaction), dialect_(dialect), tableName_(std::move(tableName)),
      layout_(layout), cache_(cache), fields_(std::move(fields)), maxRows_(maxRows), sizer_(sizer)
{
}

void TWriteQueue::SetGuard(std::optional<TGuard> guard)
{
    if (!Empty())
        throw EComponentMisuse("TWriteQueue::SetGuard", "rows are waiting to be written");
    guard_ = guard;
    // A group takes its guard when it is constructed, so groups already prepared would go on using
    // the old one.
    groups_.clear();
}

void TWriteQueue::SetDeltaRows(bool deltaRows)
{
    if (!Empty())
        throw EComponentMisuse("TWriteQueue::SetDeltaRows", "rows are waiting to be written");
    deltaRows_ = deltaRows;
    groups_.clear();
}

bool TWriteQueue::Full() const
{
    // Rows queued have their group: the first of them prepared it.
    return !Empty() && (Count() >= sizer_.Rows() || !groups_.at(changedFields_)->HasRoomForRow());
}

bool TWriteQueue::MustWriteBefore(std::uint64_t changedFields) const
{
    // An empty queue accepts any set of fields, whatever set the last rows had.
    return !Empty() && (changedFields != changedFields_ || Full());
}

void TWriteQueue::Add(std::size_t index, std::span<const std::byte> row, std::uint64_t changedFields)
{
    if (changedFields == 0 || MustWriteBefore(changedFields) || row.size() != layout_.RowSize())
        throw EComponentMisuse("TWriteQueue::Add", "the row does not join the queued rows");
    // Set before packing, because AddToGroup reads the mask from this member to choose the values.
    changedFields_ = changedFields;
    AddToGroup(GroupFor(changedFields), row);
    queuedIndexes_.push_back(index);
    queuedRows_.insert(queuedRows_.end(), row.begin(), row.end());
}

void TWriteQueue::AddToGroup(TRowGroupUpdate& group, std::span<const std::byte> row)
{
    const auto addValue = [&](unsigned field) {
        if (layout_.IsNull(row.data(), field))
            group.AddNull();
        else if (layout_.SlotAt(field).kind == TRowLayout::Kind::Integer)
            group.AddInteger(layout_.Integer(row.data(), field));
        else
            group.AddText(layout_.Text(row.data(), field));
    };
    group.AddRow(layout_.Key(row.data()));
    // Ascending field order matches the column order GroupFor prepared. With a mask of 5, the key
    // is followed by the values of fields 0 and 2.
    for (unsigned field = 0; field < fields_.size(); ++field) {
        if (changedFields_ & (std::uint64_t(1) << field))
            addValue(field);
    }
}

TWriteQueue::TWritten TWriteQueue::Write(std::size_t most)
{
    if (Empty())
        return {};
    TRowGroupUpdate& group = GroupFor(changedFields_);
    const std::size_t sending = std::min(most, Count());
    if (sending < Count()) {
        // The group holds every queued row: it is filled again with the first.
        group.Clear();
        for (std::size_t i = 0; i < sending; ++i)
            AddToGroup(group, QueuedRow(i));
    }
    const std::size_t bytes = group.Bytes();
    const auto sent = std::chrono::steady_clock::now();
    TRowGroupUpdate::TOutcome outcome = group.Execute(transaction_);
    const auto elapsed = std::chrono::steady_clock::now() - sent;
    // A stopped group's time also covers a row that was not written, so it would mislead the sizer
    // about the pace.
    if (!outcome.stop)
        sizer_.Written(outcome.written, elapsed);

    for (std::size_t i = 0; i < outcome.written; ++i)
        std::ranges::copy(QueuedRow(i), cache_.Row(queuedIndexes_[i]));
    TWritten written{.rows = outcome.written, .stopped = std::nullopt, .bytes = bytes, .elapsed = elapsed};
    if (outcome.stop) {
        // The first row not written sits at position `written`. Its bytes and the mask are copied
        // out before Drop erases the one and zeroes the other.
        const std::span<std::byte> stopped = QueuedRow(outcome.written);
        written.stopped = TStop{queuedIndexes_[outcome.written], {stopped.begin(), stopped.end()}, changedFields_,
                                std::move(*outcome.stop)};
        Drop(Count());
        return written;
    }
    Drop(sending);
    // Execute left the group empty, so the rows still queued are packed again. With 10 queued and
    // 4 sent, the remaining 6 become rows 0 to 5 in both views.
    for (std::size_t i = 0; i < Count(); ++i)
        AddToGroup(group, QueuedRow(i));
    return written;
}

// Takes the first rows off the queue; the group is left empty.
void TWriteQueue::Drop(std::size_t rows)
{
    queuedIndexes_.erase(queuedIndexes_.begin(), queuedIndexes_.begin() + static_cast<std::ptrdiff_t>(rows));
    queuedRows_.erase(queuedRows_.begin(),
                      queuedRows_.begin() + static_cast<std::ptrdiff_t>(rows * layout_.RowSize()));
    if (Empty())
        changedFields_ = 0;
}

// The span points into the shared buffer, so it holds only until rows are next added or dropped.
std::span<std::byte> TWriteQueue::QueuedRow(std::size_t n)
{
    return std::span(queuedRows_).subspan(n * layout_.RowSize(), layout_.RowSize());
}

// One prepared group per set of changed fields: a pass that changes the same
// field on every row prepares once.
TRowGroupUpdate& TWriteQueue::GroupFor(std::uint64_t changedFields)
{
    // A new mask inserts a null entry. If preparing throws, the entry stays null and the next call
    // tries again.
    auto& group = groups_[changedFields];
    if (!group) {
        std::vector<PackedRows::TColumn> columns;
        std::optional<TRowGroupUpdate::TGuard> guard;
        for (unsigned i = 0; i < fields_.size(); ++i) {
            if (!(changedFields & (std::uint64_t(1) << i)))
                continue;
            // Only a group that writes the guarded field looks for holders.
            if (guard_ && guard_->guarded == i)
                guard = TRowGroupUpdate::TGuard{static_cast<unsigned>(columns.size()), fields_[guard_->owner],
                                                guard_->rangeProbe};
            columns.push_back(fields_[i]);
        }
        // Its prepare is a round trip that asks next to nothing of the engine.
        const auto preparing = std::chrono::steady_clock::now();
        group = std::make_unique<TRowGroupUpdate>(attachment_, transaction_, dialect_, tableName_, columns,
                                                  layout_.KeyLength(), maxRows_, guard, deltaRows_);
        sizer_.Answered(std::chrono::steady_clock::now() - preparing);
    }
    return *group;
}
