/*
 * Bridges Windows-1252 strings and QString, leaving the character mapping to the Windows1252
 * helpers.
 */
#include "Cp1252.h"

#include "Windows1252.h"

#include <QStringView>

// QString is UTF-16: only the string type changes.
QString FromCp1252(std::string_view text)
{
    const std::u16string utf16 = Utf16FromWindows1252(text);
    // QString copies the characters, so the local utf16 may go.
    return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()));
}

std::string ToCp1252(const QString& text)
{
    const QStringView view(text);
    return Windows1252FromUtf16(std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
}
