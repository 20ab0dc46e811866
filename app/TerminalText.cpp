/*
 * Converts text to the locale's bytes, writes and flushes them; the Windows-1252 overload goes
 * through the QString one.
 */
#include "TerminalText.h"

#include "Cp1252.h"

bool WriteTerminalText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const auto size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    // The flush comes first in the condition, so it runs even after a short write.
    return std::fflush(stream) == 0 && written;
}

bool WriteTerminalText(std::FILE* stream, const std::string& cp1252Text)
{
    return WriteTerminalText(stream, FromCp1252(cp1252Text));
}
