#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

// A text that is not thirteen digits ending in their EAN-13 check digit.
class EEan13Digits : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The modules of an EAN-13 symbol: where its bars lie, in modules (the
// narrowest bar's width) from the symbol's left edge, the left quiet zone
// not counted. The first digit is not drawn as bars: it chooses, for the
// six digits of the left half, between the sets L and G. The three guard
// patterns (start, centre, end) reach below the other bars.
class TEan13Symbol
{
public:
    static constexpr unsigned Modules = 95;
    // The light margins a scanner needs on each side, in modules.
    static constexpr unsigned LeftQuietZone = 11;
    static constexpr unsigned RightQuietZone = 7;
    static constexpr unsigned Bars = 30;

    struct TBar
    {
        unsigned start; // modules from the symbol's left edge
        unsigned width; // 1 to 4 modules
        bool guard;     // part of a guard pattern
    };

    // Raises EEan13Digits unless `digits` is thirteen digits whose last is
    // the check digit of the first twelve.
    explicit TEan13Symbol(std::string_view digits);

    const std::string& Digits() const { return digits_; }
    const std::array<TBar, Bars>& BarList() const { return bars_; }
    // Whether module `module` (0 to 94) is dark: the symbol as a scanner reads it.
    bool Dark(unsigned module) const;

    // Where the human-readable digits go, in modules from the symbol's left
    // edge: the first digit in the left quiet zone, then six under each half,
    // each centred on its seven modules.
    static double DigitCentre(unsigned digitIndex);

private:
    std::string digits_;
    std::array<TBar, Bars> bars_{};
};

// The EAN-13 check digit of twelve decimal digits.
char Ean13CheckDigit(std::string_view twelveDigits);
