/*
 * Converts between Windows-1252 bytes and QString, one UTF-16 unit for each byte. Every byte
 * survives the way there and back, since the table's values differ from one another and from the
 * directly mapped ones; a unit outside the code page becomes "?".
 */
#include "Cp1252.h"

namespace
{
// 0x80..0x9F, where Windows-1252 differs from Latin-1; the five unassigned
// bytes map to the C1 control of the same value, as Windows does.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}

QString FromCp1252(std::string_view text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x80 gives U+20AC from the table, while 0xE9 is already its own code point.
        result += QChar(byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : char16_t(byte));
    }
    return result;
}

std::string ToCp1252(const QString& text)
{
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        char byte = '?';
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            byte = static_cast<char>(unit);
        } else {
            for (unsigned i = 0; i < 32; ++i) {
                if (HighControls[i] == unit)
                    byte = static_cast<char>(0x80 + i);
            }
        }
        result += byte;
    }
    return result;
}
