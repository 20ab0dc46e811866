/*
 * Keeps the bounds of the digit texts added, comparing them as bytes, which needs equal lengths.
 */
#include "bulk/DigitRange.h"

#include <algorithm>

namespace
{
bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}

void TDigitRange::Clear()
{
    lowest_.clear();
    highest_.clear();
    broken_ = false;
}

void TDigitRange::Add(std::optional<std::string_view> value)
{
    if (!value || broken_)
        return;
    // After "0042" and "0107", a "99" breaks the range, and later values are ignored until Clear.
    if (value->empty() || !AllDigits(*value) || (!lowest_.empty() && value->size() != lowest_.size())) {
        broken_ = true;
        return;
    }
    if (lowest_.empty()) {
        lowest_ = *value;
        highest_ = *value;
    } else if (*value < lowest_) {
        lowest_ = *value;
    } else if (*value > highest_) {
        highest_ = *value;
    }
}
