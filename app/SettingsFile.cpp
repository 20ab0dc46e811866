#include "SettingsFile.h"

#include "UserTexts.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
EInOutError ErrorFor(int error)
{
    switch (error) {
    case ENOENT:
        return EInOutError(2, FileNotFoundText());
    case ENOTDIR:
        return EInOutError(3, PathNotFoundText());
    case EACCES:
    case EPERM:
    case EISDIR:
        return EInOutError(5, AccessDeniedText());
    default:
        return EInOutError(100, DiskReadErrorText());
    }
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
}

std::string SettingsFilePath()
{
    std::error_code error;
    const auto directory = std::filesystem::current_path(error);
    if (error)
        throw EInOutError(3, PathNotFoundText());
    return directory.string() + static_cast<char>(std::filesystem::path::preferred_separator) + "tovarind.txt";
}

void TFirstLineReader::Feed(std::string_view piece)
{
    if (complete_)
        return;
    const auto end = piece.find('\n');
    raw_.append(piece.substr(0, end));
    complete_ = end != std::string_view::npos;
}

std::string TFirstLineReader::Line() const
{
    // The mark an editor writes when it saves as UTF-8: no file name starts
    // with it. Elsewhere the same bytes are kept.
    static constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    std::string_view raw = raw_;
    if (raw.starts_with(ByteOrderMark))
        raw.remove_prefix(ByteOrderMark.size());
    std::string line;
    line.reserve(raw.size());
    for (char c : raw) {
        if (c != '\r')
            line += c;
    }
    return line;
}

std::string FirstLine(std::string_view text)
{
    TFirstLineReader reader;
    reader.Feed(text);
    return reader.Line();
}

std::string ReadTextFileFirstLine(const std::string& path)
{
    if (std::filesystem::is_directory(path))
        throw ErrorFor(EISDIR);
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw ErrorFor(errno);
    // Read to the end all the same, so a file that fails part way is
    // reported as before.
    TFirstLineReader reader;
    char buffer[8192];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get()))
        reader.Feed(std::string_view(buffer, got));
    if (std::ferror(file.get()))
        throw ErrorFor(EIO);
    return reader.Line();
}
