#include "bulk/WriteGroupSizer.h"

#include <algorithm>

TWriteGroupSizer::TWriteGroupSizer(unsigned mostRows)
    : mostRows_(std::max(mostRows, 1u)), rows_(std::min(FirstRows, mostRows_)), cacheRows_(mostRows_)
{
}

unsigned TWriteGroupSizer::Rows() const
{
    return std::min(rows_, cacheRows_);
}

void TWriteGroupSizer::FitPageCache(const TPageCache& cache)
{
    const unsigned rows = cache.pages / 2;
    const bool nearby = cache.answeredIn < NearRoundTrip;
    cacheRows_ = nearby && rows >= FirstRows ? std::min(rows, mostRows_) : mostRows_;
}

void TWriteGroupSizer::FitPageCacheWhereItMatters(bool wanted, std::optional<std::uint64_t> rowsToWalk,
                                                  bool throughAServer, const std::function<TPageCache()>& pageCache)
{
    const bool mayCap = wanted && mostRows_ > FirstRows && rowsToWalk && *rowsToWalk > FirstRows && !throughAServer;
    FitPageCache(mayCap ? pageCache() : TPageCache{});
}

void TWriteGroupSizer::NewLink()
{
    roundTripKnown_ = false;
    roundTrip_.store(0, std::memory_order_relaxed);
}

void TWriteGroupSizer::Answered(TDuration elapsed)
{
    const TDuration quickest = roundTripKnown_ ? std::min(RoundTrip(), elapsed) : elapsed;
    roundTripKnown_ = true;
    roundTrip_.store(std::max(quickest, TDuration::zero()).count(), std::memory_order_relaxed);
}

unsigned TWriteGroupSizer::PacedRows() const
{
    return paceKnown_ ? Rows() : std::min(ProbeRows, Rows());
}

void TWriteGroupSizer::Written(std::size_t rows, TDuration elapsed)
{
    if (rows == 0)
        return;
    paceKnown_ = true;
    // Where the link took longer over the group than the engine did, a round
    // trip saved is worth more than the care of growing twofold a group.
    // A group quicker than the round trip known tells a shorter one, and
    // nothing of the engine.
    const TDuration roundTrip = RoundTrip();
    const bool linkOutweighsEngine = roundTripKnown_ && elapsed > roundTrip && roundTrip > elapsed - roundTrip;
    if (roundTripKnown_)
        Answered(elapsed);
    const double engineSeconds =
        std::max(std::chrono::duration<double>(elapsed - RoundTrip()).count(), 1e-6);
    const double target = std::chrono::duration<double>(Target).count();
    // As many rows as the engine would have written in the target time at
    // this group's pace, growing at most twofold a group but over a far
    // link; a group that was not full (the end of the table, a commit, its
    // bytes) says nothing about a larger one.
    double next = static_cast<double>(rows) * target / engineSeconds;
    if (rows < Rows())
        next = std::min(next, static_cast<double>(rows_));
    if (!linkOutweighsEngine)
        next = std::min(next, 2.0 * rows_);
    rows_ = static_cast<unsigned>(std::clamp(next, 1.0, static_cast<double>(mostRows_)));
}
