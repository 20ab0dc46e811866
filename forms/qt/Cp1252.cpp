#include "Cp1252.h"

#include "Windows1252.h"

QString FromCp1252(std::string_view text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text)
        result += QChar(static_cast<char16_t>(Windows1252ToUnicode(static_cast<unsigned char>(c))));
    return result;
}

std::string ToCp1252(const QString& text)
{
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        result += UnicodeToWindows1252(c.unicode()).value_or('?');
    return result;
}
