#pragma once

#include "client/FbHandle.h"
#include "client/IBError.h"
#include "bulk/PackedRows.h"
#include "bulk/RowGroupUpdate.h"
#include "bulk/WriteGuard.h"
#include "bulk/WriteGroupSizer.h"
#include "rows/RowCache.h"
#include "rows/RowLayout.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The rows a table's cursor has left changed, waiting to be written in one
// group (see TRowGroupUpdate). Each queued row is held twice: as the cache
// packs it, to go into the cache once written or back to the cursor when
// refused, and as the group's packed bytes, which go to the server. Both
// views are one queue: the n-th queued row is the group's n-th row, every
// queued row changes the same fields, and those are the fields the group
// writes. Nothing but this class adds to or empties either view.
//
// Fields are named by their index in the row layout; a set of fields is a
// bit mask of those indexes. Groups are prepared on the attachment and
// transaction given, one per set of changed fields, and kept until the
// queue is destroyed, which must happen before the transaction ends.
class TWriteQueue
{
public:
    using TGuard = TWriteGuard;

    // The queued row a write stopped at, and why: refused by the database,
    // or its guarded value held by another row (see TRowGroupUpdate::TStop).
    struct TStop
    {
        std::size_t index; // its place in the cache
        std::vector<std::byte> row;
        std::uint64_t changedFields;
        TRowGroupUpdate::TStop reason;
    };

    struct TWritten
    {
        std::size_t rows = 0;
        std::optional<TStop> stopped;
        // The group sent: its bytes, and how long until it came back.
        std::size_t bytes = 0;
        std::chrono::steady_clock::duration elapsed{};
    };

    // fields: every field of the layout, in order, each with its slot's
    // capacity as its longest value.
    TWriteQueue(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction, unsigned short dialect,
                std::string tableName, const TRowLayout& layout, TRowCache& cache,
                std::vector<PackedRows::TColumn> fields, unsigned maxRows, TWriteGroupSizer& sizer);

    // REQUIRES: Empty(). Groups prepared without it are prepared again.
    void SetGuard(std::optional<TGuard> guard);
    // Each row told whole instead of by its difference from the one before
    // (see PackedRows::TDeltaWriter): for measuring what the difference buys.
    // REQUIRES: Empty().
    void SetDeltaRows(bool deltaRows);

    bool Empty() const { return queuedIndexes_.empty(); }
    std::size_t Count() const { return queuedIndexes_.size(); }
    // Whether the queued rows must be written before they take any other:
    // the sizer's count is reached or the group has no room left.
    bool Full() const;
    // Whether the queued rows must be written before a row changing these
    // fields joins them: Full(), or they change other fields.
    bool MustWriteBefore(std::uint64_t changedFields) const;
    // REQUIRES: !MustWriteBefore(changedFields), changedFields not 0.
    void Add(std::size_t index, std::span<const std::byte> row, std::uint64_t changedFields);

    // Sends the first `most` queued rows (all by default) in one request and
    // takes them off the queue. The rows written go into the cache; when the
    // write stops at a row, the rows after it, of the request and of the
    // queue, are dropped unwritten.
    TWritten Write(std::size_t most = std::numeric_limits<std::size_t>::max());

private:
    TRowGroupUpdate& GroupFor(std::uint64_t changedFields);
    void AddToGroup(TRowGroupUpdate& group, std::span<const std::byte> row);
    void Drop(std::size_t rows);

    Firebird::IAttachment& attachment_;
    Firebird::ITransaction& transaction_;
    unsigned short dialect_;
    std::string tableName_;
    const TRowLayout& layout_;
    TRowCache& cache_;
    std::vector<PackedRows::TColumn> fields_;
    unsigned maxRows_;
    TWriteGroupSizer& sizer_;
    std::optional<TGuard> guard_;
    bool deltaRows_ = true;
    std::map<std::uint64_t, std::unique_ptr<TRowGroupUpdate>> groups_;

    std::span<std::byte> QueuedRow(std::size_t n);

    // The n-th queued row's place in the cache, and its bytes at n times the
    // layout's row size: one buffer for all, reused group after group, so a
    // changed row costs no allocation of its own.
    std::vector<std::size_t> queuedIndexes_;
    std::vector<std::byte> queuedRows_;
    std::uint64_t changedFields_ = 0; // of every queued row
};
