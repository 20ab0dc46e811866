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
    const bool near = cache.answeredIn < NearRoundTrip;
    cacheRows_ = near && rows >= FirstRows ? std::min(rows, mostRows_) : mostRows_;
}

unsigned TWriteGroupSizer::PacedRows() const
{
    return paceKnown_ ? Rows() : std::min(ProbeRows, Rows());
}

void TWriteGroupSizer::Written(std::size_t rows, std::chrono::steady_clock::duration elapsed)
{
    if (rows == 0)
        return;
    paceKnown_ = true;
    const double seconds = std::max(std::chrono::duration<double>(elapsed).count(), 1e-6);
    const double target = std::chrono::duration<double>(Target).count();
    // As many rows as would have taken the target time at this group's pace,
    // growing at most twofold a group; a group that was not full (the end of
    // the table, a commit, its bytes) says nothing about a larger one.
    double next = static_cast<double>(rows) * target / seconds;
    if (rows < Rows())
        next = std::min(next, static_cast<double>(rows_));
    next = std::min(next, 2.0 * rows_);
    rows_ = static_cast<unsigned>(std::clamp(next, 1.0, static_cast<double>(mostRows_)));
}
