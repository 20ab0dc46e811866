/*
 * Text helpers on single-byte Windows-1252 strings: one derives the title from a program path, the
 * other closes an error text.
 */
#include "ApplicationTexts.h"

namespace
{
// Lower case in Windows-1252: ASCII, the accented capitals, and the four
// capitals that code page keeps in 0x80..0x9F.
unsigned char LowerCp1252(unsigned char c)
{
    // 0xD7 is the multiplication sign, amid the capitals, and has no lower case.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A: case 0x8C: case 0x8E: return static_cast<unsigned char>(c + 0x10);
    case 0x9F: return 0xFF;
    default: return c;
    }
}
}

std::string ApplicationTitleFromFileName(std::string_view fileName)
{
    if (const auto separator = fileName.find_last_of("\\/"); separator != std::string_view::npos)
        fileName.remove_prefix(separator + 1);
    std::string title(fileName.substr(0, fileName.find('.')));
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(LowerCp1252(static_cast<unsigned char>(title[i])));
    return title;
}

std::string ErrorBoxText(std::string text)
{
    // Compared unsigned: where char is signed, an accented letter such as 0xE9 would be negative
    // and get no stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
