#include "TerminalText.h"

#include "Cp1252.h"

// The locale's encoding, which Qt takes as UTF-8 on Linux.
bool WriteTerminalText(std::FILE* stream, const std::string& cp1252Text)
{
    const QByteArray bytes = FromCp1252(cp1252Text).toLocal8Bit();
    const auto size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    return std::fflush(stream) == 0 && written;
}

std::string ArgumentToCp1252(const std::string& argument)
{
    return ToCp1252(QString::fromLocal8Bit(argument));
}
