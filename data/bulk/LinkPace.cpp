/*
 * Sums the bytes and time of large transfers each way, and estimates from them how long the
 * largest would take.
 */
#include "bulk/LinkPace.h"

void TLinkPace::Restart()
{
    for (TWay* way : {&up_, &down_}) {
        way->bytes = 0;
        way->time = 0;
        way->largest = 0;
    }
}

void TLinkPace::Add(TWay& way, std::size_t bytes, TDuration elapsed)
{
    if (bytes < LargeBytes)
        return;
    way.time.fetch_add(elapsed.count(), std::memory_order_relaxed);
    way.bytes.fetch_add(bytes, std::memory_order_relaxed);
    // A separate load and store suffice because only one thread adds.
    if (bytes > way.largest.load(std::memory_order_relaxed))
        way.largest.store(bytes, std::memory_order_relaxed);
}

TLinkPace::TDuration TLinkPace::BacklogOf(const TWay& way)
{
    // No large transfer yet: zero also keeps the division below defined.
    const std::uint64_t bytes = way.bytes.load(std::memory_order_relaxed);
    if (bytes == 0)
        return TDuration::zero();
    // The largest transfer's share of the time all of them took.
    const long double share =
        static_cast<long double>(way.largest.load(std::memory_order_relaxed)) / static_cast<long double>(bytes);
    return TDuration(static_cast<TDuration::rep>(share * way.time.load(std::memory_order_relaxed)));
}

// If 4 MB went up in 8 s, the largest being 1 MB, the upward share is 2 s.
TLinkPace::TDuration TLinkPace::Backlog() const
{
    return BacklogOf(up_) + BacklogOf(down_);
}
