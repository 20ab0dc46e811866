#include "bulk/DigitRange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The bounds a write group probes before it looks each new value up: kept
// only while every value is digits of one length, where byte order is every
// collation's order. A range over texts of other kinds could leave out a
// value the database finds equal, and a holder would be missed.

namespace
{
struct TRangeCase
{
    const char* name;
    std::vector<std::optional<std::string>> values; // added in this order
    std::optional<std::string> lowest;              // nothing: no range
    std::optional<std::string> highest;
};

std::optional<std::string> Bound(const std::string* bound)
{
    return bound ? std::optional<std::string>(*bound) : std::nullopt;
}
}

TEST(DigitRange, KeepsTheBoundsOnlyWhileEveryValueIsDigitsOfOneLength)
{
    const std::vector<TRangeCase> cases = {
        {"none added", {}, std::nullopt, std::nullopt},
        {"only NULLs", {std::nullopt, std::nullopt}, std::nullopt, std::nullopt},
        {"one value", {"7000000000055"}, "7000000000055", "7000000000055"},
        {"falling, rising and NULLs between",
         {"7000000000123", std::nullopt, "7000000000055", "7000000002147", "7000000000123"},
         "7000000000055",
         "7000000002147"},
        // "99" sorts below "100" where a collation sorts numbers by value.
        {"lengths differ", {"99", "100"}, std::nullopt, std::nullopt},
        {"a trailing blank", {"7000000000055", "7000000000062 "}, std::nullopt, std::nullopt},
        {"a letter", {"7000000000055", "700000000006X"}, std::nullopt, std::nullopt},
        {"an empty text", {"7000000000055", ""}, std::nullopt, std::nullopt},
        {"a digit beyond ASCII's", {"7000000000055", "7000000000\xD9\xA5"}, std::nullopt, std::nullopt},
        {"broken, then digits again", {"1a", "12", "13"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDigitRange range;
        for (const auto& value : c.values)
            range.Add(value ? std::optional<std::string_view>(*value) : std::nullopt);
        EXPECT_EQ(Bound(range.Lowest()), c.lowest);
        EXPECT_EQ(Bound(range.Highest()), c.highest);
        // A cleared range starts again.
        range.Clear();
        range.Add(std::string_view("42"));
        EXPECT_EQ(Bound(range.Lowest()), "42");
        EXPECT_EQ(Bound(range.Highest()), "42");
    }
}
