#pragma once

#include <optional>
#include <string>
#include <string_view>

// The lowest and the highest of a set of texts, kept only while every text
// is a run of ASCII digits of one length. For such texts byte order is the
// order of every collation (digits sort 0 to 9 in all of them, and at one
// length no padding or numeric sorting comes into play), so a value the
// database finds equal to one of them lies between the two in the column's
// own order too: one range probe of an index can stand for a lookup of each.
// NULLs (nothing to compare) are skipped.
class TDigitRange
{
public:
    void Clear();
    void Add(std::optional<std::string_view> value);

    // The bounds, or nothing when a text was not digits of the first one's
    // length, or none was added.
    const std::string* Lowest() const { return Usable() ? &lowest_ : nullptr; }
    const std::string* Highest() const { return Usable() ? &highest_ : nullptr; }

private:
    bool Usable() const { return !broken_ && !lowest_.empty(); }

    std::string lowest_;
    std::string highest_;
    bool broken_ = false;
};
