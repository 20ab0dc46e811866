// How the table packs a fetched row, and the cache that keeps the rows,
// without a database: the row bytes are built and read back directly.

#include "rows/RowCache.h"
#include "rows/RowLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace
{
using Kind = TRowLayout::Kind;
using TValue = std::variant<std::int32_t, std::string>;
using TFieldValue = std::optional<TValue>; // no value: NULL

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// The shape of a layout: the fields' kinds and their text capacities (0 for
// an integer).
struct TShape
{
    std::vector<Kind> kinds;
    std::vector<unsigned> capacities;
};

// Ten fields, so the NULL flags take two bytes; every text field is followed
// by another field, so a text that spilled past its slot would show.
const TShape TenFields = {
    {Kind::Integer, Kind::Text, Kind::Integer, Kind::Text, Kind::Integer, Kind::Integer, Kind::Text, Kind::Integer,
     Kind::Integer, Kind::Text},
    {0, 13, 0, 5, 0, 0, 1, 0, 0, 3},
};
constexpr unsigned KeyLength = 8; // RDB$DB_KEY of a table

// Writes a value (or NULL) the way the table stores a fetched field.
void Store(const TRowLayout& layout, std::byte* row, unsigned field, const TFieldValue& value)
{
    layout.SetNull(row, field, !value.has_value());
    if (layout.SlotAt(field).kind == Kind::Integer)
        layout.SetInteger(row, field, value ? std::get<std::int32_t>(*value) : 0);
    else
        layout.SetText(row, field, value ? std::string_view(std::get<std::string>(*value)) : std::string_view());
}

// Reads a field back: NULL as no value.
TFieldValue Load(const TRowLayout& layout, const std::byte* row, unsigned field)
{
    if (layout.IsNull(row, field))
        return std::nullopt;
    if (layout.SlotAt(field).kind == Kind::Integer)
        return TValue(layout.Integer(row, field));
    return TValue(std::string(layout.Text(row, field)));
}

std::string Describe(const TFieldValue& value)
{
    if (!value)
        return "NULL";
    if (const auto* number = std::get_if<std::int32_t>(&*value))
        return std::to_string(*number);
    return '"' + std::get<std::string>(*value) + '"';
}

// Every field of a row as read back, for one comparison with what it should hold.
std::vector<std::string> Contents(const TRowLayout& layout, const std::byte* row, std::size_t fields)
{
    std::vector<std::string> contents;
    for (unsigned field = 0; field < fields; ++field)
        contents.push_back(Describe(Load(layout, row, field)));
    return contents;
}

std::vector<std::string> Described(const std::vector<TFieldValue>& values)
{
    std::vector<std::string> contents;
    for (const auto& value : values)
        contents.push_back(Describe(value));
    return contents;
}

// A database key of KeyLength bytes that differs from row to row, zero and
// high bytes included.
std::string KeyFor(std::size_t n)
{
    std::string key(KeyLength, '\0');
    key[0] = static_cast<char>(0xFF);
    for (unsigned i = 1; i < KeyLength; ++i)
        key[i] = static_cast<char>((n >> (8 * (i - 1))) & 0xFF);
    return key;
}

// --- The layout ---------------------------------------------------------------

struct TSizeCase
{
    const char* name;
    unsigned keyLength;
    TShape shape;
    std::size_t rowSize;
};

TEST(RowLayout, ARowIsTheKeyTheNullFlagsAndOneSlotPerField)
{
    const TSizeCase cases[] = {
        // The window's PRODUTO fields: CODIGO, FILIAL and a 13-character CODIGOBARRA.
        {"two integers and a 13-character text", 8, {{Kind::Integer, Kind::Integer, Kind::Text}, {0, 0, 13}}, 32},
        {"eight integers: one byte of flags", 8, {std::vector<Kind>(8, Kind::Integer), std::vector<unsigned>(8, 0)},
         8 + 1 + 8 * 4},
        {"nine integers: two bytes of flags", 8, {std::vector<Kind>(9, Kind::Integer), std::vector<unsigned>(9, 0)},
         8 + 2 + 9 * 4},
        {"ten mixed fields", KeyLength, TenFields, 8 + 2 + 6 * 4 + (2 + 13) + (2 + 5) + (2 + 1) + (2 + 3)},
        {"an empty text slot keeps its length", 4, {{Kind::Text}, {0}}, 4 + 1 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRowLayout layout(c.keyLength, c.shape.kinds, c.shape.capacities);
        EXPECT_EQ(layout.RowSize(), c.rowSize);
        EXPECT_EQ(layout.KeyLength(), c.keyLength);
        for (unsigned field = 0; field < c.shape.kinds.size(); ++field) {
            EXPECT_EQ(layout.SlotAt(field).kind, c.shape.kinds[field]) << "field " << field;
            if (c.shape.kinds[field] == Kind::Text) {
                EXPECT_EQ(layout.SlotAt(field).capacity, c.shape.capacities[field]) << "field " << field;
            }
        }
    }
}

struct TWriteCase
{
    const char* name;
    unsigned field;
    TFieldValue value;
};

TEST(RowLayout, EachWriteChangesItsOwnFieldAndLeavesTheOthersIntact)
{
    const TRowLayout layout(KeyLength, TenFields.kinds, TenFields.capacities);
    std::vector<TFieldValue> expected = {
        TValue(1), TValue("first"), TValue(2), TValue("abc"), TValue(3),
        TValue(4), TValue("z"),     TValue(5), TValue(6),     TValue("xyz"),
    };
    std::vector<std::byte> row(layout.RowSize(), std::byte{0xA5});
    const std::string key = KeyFor(0x0102030405060708u);
    layout.SetKey(row.data(), key);
    for (unsigned field = 0; field < expected.size(); ++field)
        Store(layout, row.data(), field, expected[field]);
    ASSERT_EQ(Contents(layout, row.data(), expected.size()), Described(expected));

    // Applied in order, each to the row as the ones before it left it.
    const TWriteCase writes[] = {
        {"NULL text", 1, std::nullopt},
        {"empty text is not NULL", 3, TValue("")},
        {"text at full capacity", 1, TValue("1234567890123")},
        {"text at full capacity before an integer", 3, TValue("12345")},
        {"one-byte text at full capacity", 6, TValue("q")},
        {"shorter text after a longer one", 1, TValue("ab")},
        {"INT32 minimum", 0, TValue(Int32Min)},
        {"INT32 maximum", 2, TValue(Int32Max)},
        {"zero", 4, TValue(0)},
        {"minus one", 5, TValue(-1)},
        {"NULL integer", 4, std::nullopt},
        {"NULL in the first flag byte's last bit", 7, std::nullopt},
        {"NULL in the second flag byte", 8, std::nullopt},
        {"NULL text in the second flag byte", 9, std::nullopt},
        {"value again after NULL in the second flag byte", 8, TValue(Int32Min)},
        {"text again after NULL", 1, TValue("")},
        {"integer again after NULL", 4, TValue(Int32Max)},
        {"last text at full capacity", 9, TValue("end")},
        {"first field NULL", 0, std::nullopt},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        Store(layout, row.data(), write.field, write.value);
        expected[write.field] = write.value;
        EXPECT_EQ(Contents(layout, row.data(), expected.size()), Described(expected));
        EXPECT_EQ(layout.Key(row.data()), key);
    }
}

// --- The cache ----------------------------------------------------------------

// The values row n of a cache holds: different in every field from row to
// row, texts at full capacity where the row number allows.
std::vector<TFieldValue> RowValues(std::size_t n)
{
    const auto number = static_cast<std::int32_t>(n);
    const std::string digits = std::to_string(1000000000000 + n); // 13 characters
    return {
        TValue(number),
        n % 3 == 0 ? TFieldValue() : TValue(digits),
        TValue(n % 2 ? Int32Min + number : Int32Max - number),
        TValue(digits.substr(8)),
        TValue(-number),
        n % 5 == 0 ? TFieldValue() : TValue(number * 7),
        TValue(std::string(1, static_cast<char>('a' + n % 26))),
        TValue(number + 1),
        n % 4 == 1 ? TFieldValue() : TValue(number + 2),
        n % 7 == 2 ? TFieldValue() : TValue(digits.substr(10)),
    };
}

struct TCacheCase
{
    std::size_t chunkRows;
    std::size_t rows;
};

void PrintTo(const TCacheCase& c, std::ostream* out)
{
    *out << c.rows << " rows in chunks of " << c.chunkRows;
}

class RowCacheGrowth : public testing::TestWithParam<TCacheCase>
{
};

TEST_P(RowCacheGrowth, RowsKeepTheirBytesAndTheirPlaceAsTheCacheGrows)
{
    const auto [chunkRows, rowCount] = GetParam();
    const TRowLayout layout(KeyLength, TenFields.kinds, TenFields.capacities);
    TRowCache cache(layout.RowSize(), chunkRows);
    EXPECT_EQ(cache.RowSize(), layout.RowSize());
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.BytesReserved(), 0u);

    std::vector<const std::byte*> addresses;
    std::vector<std::vector<std::byte>> bytes;
    for (std::size_t n = 0; n < rowCount; ++n) {
        std::byte* row = cache.Append();
        layout.SetKey(row, KeyFor(n));
        const auto values = RowValues(n);
        for (unsigned field = 0; field < values.size(); ++field)
            Store(layout, row, field, values[field]);
        addresses.push_back(row);
        bytes.emplace_back(row, row + layout.RowSize());

        ASSERT_EQ(cache.Count(), n + 1);
        const std::size_t chunks = (n + chunkRows) / chunkRows;
        EXPECT_EQ(cache.BytesReserved(), chunks * chunkRows * layout.RowSize()) << "after row " << n;
        // No row stored so far has moved, whatever the append needed.
        for (std::size_t earlier = 0; earlier <= n; ++earlier)
            ASSERT_EQ(cache.Row(earlier), addresses[earlier]) << "row " << earlier << " after appending row " << n;
    }

    const TRowCache& stored = cache;
    for (std::size_t n = 0; n < rowCount; ++n) {
        SCOPED_TRACE("row " + std::to_string(n));
        const std::byte* row = stored.Row(n);
        ASSERT_EQ(row, addresses[n]);
        EXPECT_EQ(std::memcmp(row, bytes[n].data(), layout.RowSize()), 0) << "the row's bytes changed";
        EXPECT_EQ(layout.Key(row), KeyFor(n));
        EXPECT_EQ(Contents(layout, row, TenFields.kinds.size()), Described(RowValues(n)));
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, RowCacheGrowth,
                         testing::Values(TCacheCase{1, 5}, TCacheCase{4, 4}, TCacheCase{4, 11}, TCacheCase{7, 50},
                                         TCacheCase{1000, 2500}));
}
