#include "TerminalText.h"

#include "Cp1252.h"

void WriteTerminalText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void WriteTerminalText(std::FILE* stream, const std::string& cp1252Text)
{
    WriteTerminalText(stream, FromCp1252(cp1252Text));
}
