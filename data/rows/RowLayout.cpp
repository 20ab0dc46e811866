/*
 * Turns field numbers into byte positions in a packed row. The constructor fixes the offsets once,
 * and the accessors read and write through them. Slots follow one another without padding, so
 * numbers may lie unaligned and are copied with memcpy.
 */
#include "rows/RowLayout.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

TRowLayout::TRowLayout(unsigned keyLength, const std::vector<Kind>& kinds, const std::vector<unsigned>& textCapacities)
    : keyLength_(keyLength), nullsOffset_(keyLength)
{
    // The bitmap is rounded up to whole bytes: 8 fields take one, 9 take two. With an 8-byte key,
    // two integers and a 13-byte text, the slots start at 9, 13 and 17 and the row ends at 32.
    std::size_t at = nullsOffset_ + (kinds.size() + 7) / 8;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == Kind::Integer) {
            slots_.push_back({Kind::Integer, at, 0});
            at += sizeof(std::int32_t);
        } else {
            // The length stored before the text has 16 bits, which limits a slot to 65535 bytes.
            // textCapacities is indexed by field, so integers before a text field need an entry
            // too.
            if (textCapacities[i] > UINT16_MAX)
                throw std::length_error("text field too long for the row cache");
            slots_.push_back({Kind::Text, at, textCapacities[i]});
            at += sizeof(std::uint16_t) + textCapacities[i];
        }
    }
    rowSize_ = at;
}

std::string_view TRowLayout::Key(const std::byte* row) const
{
    return {reinterpret_cast<const char*>(row), keyLength_};
}

void TRowLayout::SetKey(std::byte* row, std::string_view key) const
{
    // memcpy wants a valid source even for no bytes; an empty view may have none.
    if (const std::size_t length = std::min<std::size_t>(key.size(), keyLength_))
        std::memcpy(row, key.data(), length);
}

bool TRowLayout::IsNull(const std::byte* row, unsigned field) const
{
    return (std::to_integer<unsigned>(row[nullsOffset_ + field / 8]) >> (field % 8)) & 1u;
}

// Changes the flag alone: the bytes in the field's slot stay as they were.
void TRowLayout::SetNull(std::byte* row, unsigned field, bool isNull) const
{
    const auto bit = std::byte(1u << (field % 8));
    std::byte& flags = row[nullsOffset_ + field / 8];
    flags = isNull ? (flags | bit) : (flags & ~bit);
}

std::int32_t TRowLayout::Integer(const std::byte* row, unsigned field) const
{
    std::int32_t value;
    std::memcpy(&value, row + slots_[field].offset, sizeof value);
    return value;
}

void TRowLayout::SetInteger(std::byte* row, unsigned field, std::int32_t value) const
{
    std::memcpy(row + slots_[field].offset, &value, sizeof value);
}

std::string_view TRowLayout::Text(const std::byte* row, unsigned field) const
{
    const std::byte* at = row + slots_[field].offset;
    std::uint16_t length;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
}

void TRowLayout::SetText(std::byte* row, unsigned field, std::string_view value) const
{
    std::byte* at = row + slots_[field].offset;
    // Fits in 16 bits while value keeps to the slot's capacity, which the constructor caps.
    const auto length = static_cast<std::uint16_t>(value.size());
    std::memcpy(at, &length, sizeof length);
    // A NULL text arrives as an empty view without storage.
    if (length != 0)
        std::memcpy(at + sizeof length, value.data(), length);
}
