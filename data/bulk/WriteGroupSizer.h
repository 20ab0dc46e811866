#pragma once

#include "client/PageCache.h"

#include <chrono>
#include <cstddef>

// How many changed rows the next write group takes. A group costs one round
// trip however many rows it holds, so over a network the larger the better;
// but the progress counts move only when a group comes back, and a group
// sent as a press is cancelled (its ending writes what is queued) holds the
// press up for as long as the engine takes over it. So a group holds about
// as many rows as the engine writes in half a second: it grows while groups
// come back sooner, and shrinks at once when one takes longer, say on a
// table whose triggers do much work, or on a busy server.
//
// Where the connection answers within a tenth of a millisecond (the engine
// in the process: some 20 microseconds, where a server on the same machine
// took 700), a group also spans no more than half the engine's page cache:
// the pages its rows lie on, read as the rows were, are then still in the
// cache when the group changes them. A larger group has them read again,
// one by one, on every group. Each row lies on one page, so half the cache's
// pages in rows keeps a group within it however densely the rows lie. The
// cap costs more groups (some 290 instead of 27 on a first press of 300,000
// rows), each with its round trip and the write guard's transaction: over a
// link, even to a server on the same machine, they cost more than the reads
// they save (measured), and the cap does not apply.
class TWriteGroupSizer
{
public:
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
    // A group of this many rows was written in this time.
    void Written(std::size_t rows, std::chrono::steady_clock::duration elapsed);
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
};
