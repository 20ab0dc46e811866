/*
 * Formats a decimal text as money by working on its digits, never on a floating-point value, so no
 * binary rounding creeps in and the length is not bound by a number type. The sign is set aside,
 * the digits are checked, rounded to cents as one run, and then split again with separators.
 */
#include "Price.h"

namespace
{
// True for an empty text too, which lets "7." and ".5" through; the caller refuses the case where
// both parts are empty.
bool Digits(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Adds one to a run of decimal digits, in place; "99" becomes "100".
void Increment(std::string& digits)
{
    for (auto at = digits.rbegin(); at != digits.rend(); ++at) {
        if (*at != '9') {
            ++*at;
            return;
        }
        *at = '0';
    }
    // Reached only when no digit stopped the carry, as with "99".
    digits.insert(digits.begin(), '1');
}
}

std::optional<std::string> BrazilianAmount(std::string_view decimal)
{
    while (!decimal.empty() && decimal.front() == ' ')
        decimal.remove_prefix(1);
    while (!decimal.empty() && decimal.back() == ' ')
        decimal.remove_suffix(1);
    bool negative = false;
    if (!decimal.empty() && (decimal.front() == '-' || decimal.front() == '+')) {
        negative = decimal.front() == '-';
        decimal.remove_prefix(1);
    }
    // Without a point, `whole` takes the entire text. A second point stays in the fraction and
    // fails the digit check.
    const std::size_t point = decimal.find('.');
    std::string_view whole = decimal.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : decimal.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !Digits(whole) || !Digits(fraction))
        return std::nullopt;

    // Cents: the whole part and two decimals, as one run of digits.
    std::string cents = std::string(whole.empty() ? "0" : whole) + std::string(fraction.substr(0, 2));
    cents.append(2 - std::min<std::size_t>(fraction.size(), 2), '0');
    // The third decimal alone decides: "12.345" gives 1234, then 1235. The sign is still apart, so
    // negatives round away from zero.
    if (fraction.size() > 2 && fraction[2] >= '5')
        Increment(cents);
    // Three digits stay, so one remains before the comma: "007.5" goes from 00750 to 750, then
    // "7,50".
    while (cents.size() > 3 && cents.front() == '0')
        cents.erase(cents.begin());

    const std::string units = cents.substr(0, cents.size() - 2);
    std::string amount;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i != 0 && (units.size() - i) % 3 == 0)
            amount += '.';
        amount += units[i];
    }
    amount += ',' + cents.substr(cents.size() - 2);
    // An amount that rounds to zero loses its sign: "-0.001" gives "0,00".
    if (negative && cents.find_first_not_of('0') != std::string::npos)
        amount.insert(amount.begin(), '-');
    return amount;
}
