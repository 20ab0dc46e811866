#pragma once

#include "client/PageCache.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// How many changed rows the next write group takes. A group costs one round
// trip however many rows it holds, so over a network the larger the better;
// but the progress counts move only when a group comes back, and a group
// sent as a press is cancelled (its ending writes what is queued) holds the
// press up for as long as the engine takes over it. So a group holds about
// as many rows as the engine writes in half a second: it grows while groups
// come back sooner, and shrinks at once when one takes longer, say on a
// table whose triggers do much work, or on a busy server.
//
// The engine's time is a group's wall time less the link's round trip, which
// a group pays whatever its size: the quickest answer the sizer was told of
// on this connection (a prepare, which asks next to nothing of the engine),
// or a group's own when quicker. Over a link whose round trip alone takes
// half a second, say a satellite's, groups then still grow to what the
// engine writes in the target time; sized by their wall time they would
// shrink group after group down to a row.
//
// Where the connection answers within a tenth of a millisecond (the engine
// in the process, where a server on the same machine answers ten times
// slower), a group also spans no more than half the engine's page cache:
// the pages its rows lie on, read as the rows were, are then still in the
// cache when the group changes them. A larger group has them read again,
// one by one, on every group. Each row lies on one page, so half the cache's
// pages in rows keeps a group within it however densely the rows lie. The
// cap costs more groups, each with its round trip and the write guard's
// transaction: over a link, even to a server on the same machine, they cost
// more than the reads they save (docs/performance.md), and the cap does not
// apply.
class TWriteGroupSizer
{
public:
    using TDuration = std::chrono::steady_clock::duration;

    static constexpr std::chrono::milliseconds Target{500};
    static constexpr unsigned FirstRows = 1000;
    // Where the engine's pace is not known yet, a group that must come back
    // soon takes this many rows, and measures it.
    static constexpr unsigned ProbeRows = 16;
    static constexpr std::chrono::microseconds NearRoundTrip{100};

    explicit TWriteGroupSizer(unsigned mostRows);

    unsigned Rows() const;
    // The page cache of the database the next groups go to, as the
    // attachment told it, and how fast it told. An answer slower than
    // NearRoundTrip, or a cache of fewer than twice FirstRows pages (its
    // pages are read again at any useful size), sets no cap.
    void FitPageCache(const TPageCache& cache);
    // Fits the cap where it can matter, asking `pageCache` only then:
    // - `wanted` (the table's forms);
    // - more rows may change than a first group takes, and up to
    //   `rowsToWalk` of them, counted through the filter's index: groups find
    //   their rows' pages still in the cache only where the read hands rows
    //   over as it fetches them, walking that index, whereas a scan's sort
    //   has fetched every row before the first comes;
    // - the database is not named through a server (`throughAServer`):
    //   asking one would cost a round trip, and a server is never near.
    // The name alone does not tell the engine is in the process (a local path
    // may be served through a provider that talks to a server on this
    // machine), so FitPageCache still judges by how fast the cache was told.
    void FitPageCacheWhereItMatters(bool wanted, std::optional<std::uint64_t> rowsToWalk, bool throughAServer,
                                    const std::function<TPageCache()>& pageCache);
    // The next requests go over a connection whose round trip is not known
    // yet (a table opening): until an answer is told, a group's whole wall
    // time counts as the engine's.
    void NewLink();
    // A request that asks next to nothing of the engine was answered in
    // this time: the link's round trip is at most that.
    void Answered(TDuration elapsed);
    // The link's round trip as measured since NewLink; zero before an
    // answer. Safe to read from any thread.
    TDuration RoundTrip() const { return TDuration(roundTrip_.load(std::memory_order_relaxed)); }
    // A group of this many rows was written in this time.
    void Written(std::size_t rows, TDuration elapsed);
    // How many rows a group that must come back within about the target
    // time takes: Rows() once a group has told the engine's pace, ProbeRows
    // before (FirstRows is a guess, which a table whose triggers work hard
    // may take many seconds over).
    unsigned PacedRows() const;

private:
    unsigned mostRows_;
    unsigned rows_;
    unsigned cacheRows_;
    bool paceKnown_ = false;
    bool roundTripKnown_ = false;
    std::atomic<TDuration::rep> roundTrip_ = 0;
};
