#include "Ean13Symbol.h"

namespace
{
// Set L: a digit's seven modules in the left half (odd parity), 1 dark.
constexpr std::array<const char*, 10> SetL = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                              "0110001", "0101111", "0111011", "0110111", "0001011"};
// For each first digit, which of the left half's six digits take set G
// (even parity) instead of L.
constexpr std::array<const char*, 10> LeftParities = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
constexpr unsigned DigitModules = 7;
constexpr unsigned SideGuardModules = 3;  // 101
constexpr unsigned CentreGuardModules = 5; // 01010
constexpr unsigned RightHalfStart = SideGuardModules + 6 * DigitModules + CentreGuardModules;

// A digit's seven modules in set L, G (L's mirror image, inverted) or R (L inverted).
std::string DigitModulesOf(int digit, char set)
{
    std::string modules = SetL[static_cast<std::size_t>(digit)];
    if (set == 'L')
        return modules;
    for (char& module : modules)
        module = module == '1' ? '0' : '1';
    if (set == 'G')
        return std::string(modules.rbegin(), modules.rend());
    return modules;
}

bool AllDigits(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}
}

char Ean13CheckDigit(std::string_view twelveDigits)
{
    if (twelveDigits.size() != 12 || !AllDigits(twelveDigits))
        throw EEan13Digits("EAN-13: twelve digits expected");
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (twelveDigits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

TEan13Symbol::TEan13Symbol(std::string_view digits) : digits_(digits)
{
    if (digits.size() != 13 || !AllDigits(digits) || Ean13CheckDigit(digits.substr(0, 12)) != digits[12])
        throw EEan13Digits("EAN-13: not thirteen digits with their check digit: " + std::string(digits));
    // The whole symbol as modules, then read as runs of dark ones.
    std::string modules = "101";
    const char* parities = LeftParities[static_cast<std::size_t>(digits[0] - '0')];
    for (std::size_t i = 1; i <= 6; ++i)
        modules += DigitModulesOf(digits[i] - '0', parities[i - 1]);
    modules += "01010";
    for (std::size_t i = 7; i <= 12; ++i)
        modules += DigitModulesOf(digits[i] - '0', 'R');
    modules += "101";
    const auto inGuard = [](unsigned module) {
        return module < SideGuardModules || (module >= RightHalfStart - CentreGuardModules && module < RightHalfStart) ||
               module >= Modules - SideGuardModules;
    };
    std::size_t bar = 0;
    for (unsigned module = 0; module < Modules;) {
        if (modules[module] != '1') {
            ++module;
            continue;
        }
        unsigned end = module;
        while (end < Modules && modules[end] == '1')
            ++end;
        bars_.at(bar++) = {module, end - module, inGuard(module)};
        module = end;
    }
}

bool TEan13Symbol::Dark(unsigned module) const
{
    for (const TBar& bar : bars_) {
        if (module >= bar.start && module < bar.start + bar.width)
            return true;
    }
    return false;
}

double TEan13Symbol::DigitCentre(unsigned digitIndex)
{
    if (digitIndex == 0)
        // In the left quiet zone, its right edge a little clear of the start guard.
        return -4.5;
    if (digitIndex <= 6)
        return SideGuardModules + (digitIndex - 1) * DigitModules + DigitModules / 2.0;
    return RightHalfStart + (digitIndex - 7) * DigitModules + DigitModules / 2.0;
}
