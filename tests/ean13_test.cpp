/*
 * Checks the check digit that TForm1::DefineEAN13 puts in its result string, first against a table
 * of known stems and rejected inputs, then against IsValidEan13 for ten thousand generated stems.
 * Both tests go through CheckDigitOf.
 */
#include "Ean13Check.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace
{
struct TCheckDigitCase
{
    std::string code;
    std::string expected;
};

std::string Printable(const std::string& text)
{
    std::string shown;
    // Read as unsigned, since a negative char would be widened and printed as FFFFFFB2 instead of
    // B2.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return "\"" + shown + "\"";
}

std::string CheckDigitOf(const std::string& code)
{
    // Starts from a stale value: the result must be replaced, never appended to.
    std::string result = "stale";
    TForm1::DefineEAN13(code, result);
    return result;
}
}

TEST(DefineEAN13, KnownStemsAndRejectedInput)
{
    // Digits are weighted 1 and 3 in turn from the left: 700000000123 sums to 7 + 3 + 2 + 9 = 21,
    // and 9 more reach 30. A sum already at a multiple of ten gives 0, not 10.
    const TCheckDigitCase cases[] = {
        {"700000000000", "3"},
        {"700000000001", "0"},
        {"700000000002", "7"},
        {"700000000123", "9"},
        {"700000004567", "7"},
        {"702147483647", "9"},
        {"400638133393", "1"},
        {"000000000000", "0"},
        {"999999999999", "4"},
        // Not twelve characters.
        {"70000000000", "Erro"},
        {"7000000000000", "Erro"},
        {"", "Erro"},
        {"700000000000 ", "Erro"},
        {" 70000000000", "Erro"},
        {"70000000000 ", "Erro"},
        // Twelve characters, not all digits: a sign, the ASCII neighbours of
        // the digits, a NUL, a letter and bytes above ASCII.
        {"7-0000000123", "Erro"},
        {"+70000000012", "Erro"},
        {"70000000000/", "Erro"},
        {"70000000000:", "Erro"},
        {std::string("70000") + '\0' + "000000", "Erro"},
        {"70000000000A", "Erro"},
        {"70000000000\xB2", "Erro"},
        {"\xB9" "00000000000", "Erro"},
        {"7000000\xFF" "0000", "Erro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printable(c.code));
        EXPECT_EQ(CheckDigitOf(c.code), c.expected);
    }
}

TEST(DefineEAN13, EveryStemGetsTheDigitTheGs1RuleAsksFor)
{
    // The fixed seed makes a failing stem come up again on the next run.
    std::mt19937_64 stems(20240613);
    for (int i = 0; i < 10000; ++i) {
        char stem[13];
        // The remainder stays below 10^12, so zero padding gives exactly twelve digits and the
        // terminator fills the thirteenth byte.
        std::snprintf(stem, sizeof stem, "%012llu", static_cast<unsigned long long>(stems() % 1000000000000ULL));
        const std::string digit = CheckDigitOf(stem);
        ASSERT_EQ(digit.size(), 1u) << stem << " gave " << digit;
        ASSERT_TRUE(IsValidEan13(stem + digit)) << stem << " gave " << digit;
    }
}
