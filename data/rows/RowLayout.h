#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How a cached row is packed: the database key, a bitmap of NULL flags, then
// one slot per bound field (a 32-bit integer, or a 16-bit length followed
// by the text's bytes). No per-field allocation: with an 8-byte key, a row
// of two integers and a 13-byte text slot takes 32 bytes. A text slot holds
// the column's length in bytes, so a VARCHAR(13) in UTF8 takes 52.
//
// The layout reads and writes rows it does not own: every row pointer must
// hold RowSize() bytes. The views it returns point into the row and stay
// valid while those bytes stay unchanged.
class TRowLayout
{
public:
    enum class Kind { Integer, Text };
    struct Slot
    {
        Kind kind;
        std::size_t offset;
        unsigned capacity; // bytes of text a Text slot holds
    };

    TRowLayout() = default;
    TRowLayout(unsigned keyLength, const std::vector<Kind>& kinds, const std::vector<unsigned>& textCapacities);

    std::size_t RowSize() const { return rowSize_; }
    unsigned KeyLength() const { return keyLength_; }
    const Slot& SlotAt(unsigned field) const { return slots_[field]; }

    std::string_view Key(const std::byte* row) const;
    void SetKey(std::byte* row, std::string_view key) const;

    bool IsNull(const std::byte* row, unsigned field) const;
    void SetNull(std::byte* row, unsigned field, bool isNull) const;

    std::int32_t Integer(const std::byte* row, unsigned field) const;
    void SetInteger(std::byte* row, unsigned field, std::int32_t value) const;

    std::string_view Text(const std::byte* row, unsigned field) const;
    // REQUIRES: value.size() <= SlotAt(field).capacity.
    void SetText(std::byte* row, unsigned field, std::string_view value) const;

private:
    unsigned keyLength_ = 0;
    std::size_t nullsOffset_ = 0;
    std::size_t rowSize_ = 0;
    std::vector<Slot> slots_;
};
