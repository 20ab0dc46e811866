#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows-1252, the single-byte code page of every text the program shows.

// The character a byte stands for. The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the
// same value, as Windows has it.
char32_t Windows1252ToUnicode(unsigned char byte);

// The byte that stands for a character, or nothing when the code page lacks it.
std::optional<char> UnicodeToWindows1252(char32_t character);

// The characters of a text that is strict UTF-8 (no over-long form, no
// surrogate, nothing past U+10FFFF); nothing for any other text.
std::optional<std::u32string> Utf8Characters(std::string_view text);

// A text written in the source as UTF-8, in Windows-1252. Meant for the
// program's constant texts: bytes that are not UTF-8, or a character the code
// page lacks, are a programming error and throw std::logic_error.
std::string Utf8ToWindows1252(std::string_view utf8);

// The systems' wide texts (Windows' wchar_t, Qt's QString) are UTF-16; the
// conversions live here once, each backend adding only its string type.

// Every Windows-1252 character is in the Basic Multilingual Plane: one
// UTF-16 unit a byte.
std::u16string Utf16FromWindows1252(std::string_view text);

// Characters the code page lacks become '?', one for a character beyond
// U+FFFF too (a surrogate pair); a lone surrogate is one '?'.
std::string Windows1252FromUtf16(std::u16string_view text);

// Characters as UTF-16: those beyond U+FFFF as a surrogate pair.
std::u16string Utf16FromCharacters(std::u32string_view characters);
