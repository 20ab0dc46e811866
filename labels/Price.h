#pragma once

#include <optional>
#include <string>
#include <string_view>

// A price as the database gives it in text ("12.345", "-0.5", "7"), with
// two decimals as Brazil writes money: "12,35", thousands parted by dots
// ("1.234,50"). More decimals are rounded half up, away from zero: the
// half cent goes to the next cent, as a cash register rounds a total.
// Nothing for a text that is not a decimal number.
std::optional<std::string> BrazilianAmount(std::string_view decimal);
