/*
 * Hands out fixed-size rows by a running count, adding a chunk when those held are full.
 */
#include "rows/RowCache.h"

#include <algorithm>

// A chunkRows of 0 becomes 1, since Row divides by it.
TRowCache::TRowCache(std::size_t rowSize, std::size_t chunkRows)
    : rowSize_(rowSize), chunkRows_(std::max<std::size_t>(chunkRows, 1))
{
}

std::byte* TRowCache::Append()
{
    if (count_ == chunks_.size() * chunkRows_)
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(chunkRows_ * rowSize_));
    return Row(count_++);
}
