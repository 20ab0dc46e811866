/*
 * Converts between Windows-1252, UTF-8 and UTF-16, with single Unicode characters as the middle
 * step. The two single-character functions share one table, so both directions agree. Failure
 * differs by input: Utf8Characters returns nothing for malformed UTF-8, Utf8ToWindows1252 throws,
 * and Windows1252FromUtf16 puts "?" for what the code page lacks.
 */
#include "Windows1252.h"

#include <cstdio>
#include <stdexcept>

namespace
{
// 0x80..0x9F, where Windows-1252 differs from Latin-1.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::logic_error NotConvertible(std::string_view utf8, const std::string& why)
{
    return std::logic_error("text \"" + std::string(utf8) + "\" has no Windows-1252 form: " + why);
}
}

// Defined for all 256 bytes. A byte the code page leaves free maps to the control of the same
// number, 0x81 to U+0081, so it survives a round trip.
char32_t Windows1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : char32_t(byte);
}

std::optional<char> UnicodeToWindows1252(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    // The position in the table gives the byte: U+2026 is at index 5, so it becomes 0x85. U+0085
    // is not in the table and has no form.
    for (unsigned i = 0; i < 32; ++i) {
        if (HighControls[i] == character)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// Strict decoding; an empty text gives an empty result, not nullopt. Leads 0x80 to 0xC1 and above
// 0xF4 cannot start a valid sequence.
std::optional<std::u32string> Utf8Characters(std::string_view text)
{
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at++]);
        int following = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            characters += lead;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. C3 A7 gives 3, then 3 << 6 | 0x27 = 0xE7.
        char32_t character = lead & (0x3F >> following);
        for (; following > 0; --following, ++at) {
            if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
                return std::nullopt;
            character = character << 6 | (static_cast<unsigned char>(text[at]) & 0x3F);
        }
        // Refuses overlong forms, such as E0 80 80 for zero, values past Unicode's end, and
        // surrogates.
        if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            return std::nullopt;
        characters += character;
    }
    return characters;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    const std::optional<std::u32string> characters = Utf8Characters(utf8);
    if (!characters)
        throw NotConvertible(utf8, "not UTF-8");
    std::string result;
    result.reserve(characters->size());
    for (const char32_t character : *characters) {
        const std::optional<char> byte = UnicodeToWindows1252(character);
        if (!byte) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
            throw NotConvertible(utf8, std::string(name) + " is not in the code page");
        }
        result += *byte;
    }
    return result;
}

std::u16string Utf16FromWindows1252(std::string_view text)
{
    std::u16string utf16;
    utf16.reserve(text.size());
    // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed.
    for (const char byte : text)
        utf16 += static_cast<char16_t>(Windows1252ToUnicode(static_cast<unsigned char>(byte)));
    return utf16;
}

std::string Windows1252FromUtf16(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t character = text[at];
        // A valid pair becomes one character, and so one "?", not two: D83D DE00 gives U+1F600. A
        // lone surrogate also becomes "?".
        if (character >= 0xD800 && character <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            character = 0x10000 + ((character - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            ++at;
        }
        result += UnicodeToWindows1252(character).value_or('?');
    }
    return result;
}

// Expects valid characters, as Utf8Characters returns them; nothing is checked here. U+1F600
// becomes D83D DE00.
std::u16string Utf16FromCharacters(std::u32string_view characters)
{
    std::u16string utf16;
    utf16.reserve(characters.size());
    for (const char32_t character : characters) {
        if (character < 0x10000) {
            utf16 += static_cast<char16_t>(character);
        } else {
            utf16 += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        }
    }
    return utf16;
}
