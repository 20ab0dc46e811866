#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// The GS1 rule for a whole EAN-13 code, worked out here on its own so the
// tests never lean on the program's formula: thirteen ASCII digits whose
// weighted sum (1, 3, 1, 3... from the left) is a multiple of ten.
inline bool IsValidEan13(std::string_view code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9')
            return false;
        sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return sum % 10 == 0;
}

// The one digit that makes stem + digit a valid code, found by trying all ten.
inline std::string CheckDigitBySearch(std::string_view stem)
{
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (IsValidEan13(std::string(stem) + digit))
            return std::string(1, digit);
    }
    throw std::invalid_argument("not a twelve-digit stem: " + std::string(stem));
}

// The barcode a product with this (non-negative) code receives: "7", the
// code in eleven digits, the check digit.
inline std::string ExpectedBarcode(std::int32_t code)
{
    char stem[16];
    std::snprintf(stem, sizeof stem, "7%011ld", static_cast<long>(code));
    return stem + CheckDigitBySearch(stem);
}
