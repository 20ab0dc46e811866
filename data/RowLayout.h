#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How a cached row is packed: the database key, a bitmap of NULL flags, then
// one slot per bound field (a 32-bit integer, or a 16-bit length followed
// by the text's bytes). No per-field allocation: a row of two integers and a
// 13-character text takes 32 bytes.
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
    // The caller keeps the value within the slot's capacity.
    void SetText(std::byte* row, unsigned field, std::string_view value) const;

private:
    unsigned keyLength_ = 0;
    std::size_t nullsOffset_ = 0;
    std::size_t rowSize_ = 0;
    std::vector<Slot> slots_;
};
