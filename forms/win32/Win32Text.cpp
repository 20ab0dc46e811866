#include "Win32Text.h"

#include "Windows1252.h"

std::wstring WideFromWindows1252(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    // Every Windows-1252 character is in the Basic Multilingual Plane: one
    // UTF-16 unit each.
    for (const char byte : text)
        wide += static_cast<wchar_t>(Windows1252ToUnicode(static_cast<unsigned char>(byte)));
    return wide;
}

std::string Windows1252FromWide(std::wstring_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t character = static_cast<char16_t>(text[at]);
        if (character >= 0xD800 && character <= 0xDBFF && at + 1 < text.size()) {
            const char32_t low = static_cast<char16_t>(text[at + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
                ++at;
            }
        }
        result += UnicodeToWindows1252(character).value_or('?');
    }
    return result;
}
