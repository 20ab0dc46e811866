#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Rows of one fixed size, kept in chunks of a fixed number of rows: the
// cache grows a chunk at a time and never moves a row once it is stored.
class TRowCache
{
public:
    TRowCache(std::size_t rowSize, std::size_t chunkRows);

    std::size_t Count() const { return count_; }
    std::size_t RowSize() const { return rowSize_; }
    // Bytes held for rows, spare room of the last chunk included.
    std::size_t BytesReserved() const { return chunks_.size() * chunkRows_ * rowSize_; }

    // Room for one more row, its bytes unset. The pointer, like every row's,
    // stays valid until the cache is destroyed.
    std::byte* Append();
    // REQUIRES: index < Count().
    std::byte* Row(std::size_t index) { return chunks_[index / chunkRows_].get() + (index % chunkRows_) * rowSize_; }
    const std::byte* Row(std::size_t index) const
    {
        return chunks_[index / chunkRows_].get() + (index % chunkRows_) * rowSize_;
    }

private:
    std::size_t rowSize_;
    std::size_t chunkRows_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
};
