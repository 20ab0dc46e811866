#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

// How long the link may need to move what is already under way on it, as
// the table's own large transfers tell it: the packed reads' answers coming
// down, the write groups going up. On a thin link (a satellite's, a slow
// VPN) a large answer takes seconds to come through, and an answer sent
// behind it, a cancel's say, waits that long however alive the link is;
// the round trip alone does not tell it.
//
// Each way's pace is its large transfers' bytes over the time they took,
// round trips and the engine's work included: a pace measured slower than
// the link's own only makes the wait for a cancel longer, never shorter. The
// backlog is the largest transfer each way at that way's pace. Transfers
// smaller than LargeBytes tell the round trip and the engine, not the pace,
// and are left out: a near link, or a far one that carries only small
// requests, has no backlog.
//
// One thread reports transfers; any thread may read the backlog.
class TLinkPace
{
public:
    using TDuration = std::chrono::steady_clock::duration;
    static constexpr std::size_t LargeBytes = 16 * 1024;

    // A new connection, or a new press on it: what was measured is forgotten.
    void Restart();
    // A request carrying `bytes` to the server came back in `elapsed`.
    void Sent(std::size_t bytes, TDuration elapsed) { Add(up_, bytes, elapsed); }
    // An answer carrying `bytes` from the server came in `elapsed`.
    void Received(std::size_t bytes, TDuration elapsed) { Add(down_, bytes, elapsed); }
    // How long the largest transfer each way takes at that way's pace; zero
    // before any large transfer.
    TDuration Backlog() const;

private:
    struct TWay
    {
        std::atomic<std::uint64_t> bytes{0};
        std::atomic<TDuration::rep> time{0};
        std::atomic<std::uint64_t> largest{0};
    };

    static void Add(TWay& way, std::size_t bytes, TDuration elapsed);
    static TDuration BacklogOf(const TWay& way);

    TWay up_;
    TWay down_;
};
