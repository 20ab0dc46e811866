#pragma once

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
class TWriteGroupSizer
{
public:
    static constexpr std::chrono::milliseconds Target{500};
    static constexpr unsigned FirstRows = 1000;

    explicit TWriteGroupSizer(unsigned mostRows);

    unsigned Rows() const { return rows_; }
    // A group of this many rows was written in this time.
    void Written(std::size_t rows, std::chrono::steady_clock::duration elapsed);

private:
    unsigned mostRows_;
    unsigned rows_;
};
