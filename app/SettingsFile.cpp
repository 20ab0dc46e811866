#include "SettingsFile.h"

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
        return EInOutError(2, "File not found");
    case ENOTDIR:
        return EInOutError(3, "Path not found");
    case EACCES:
    case EPERM:
    case EISDIR:
        return EInOutError(5, "Access denied");
    default:
        return EInOutError(100, "Disk read error");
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
        throw EInOutError(3, "Path not found");
    return directory.string() + static_cast<char>(std::filesystem::path::preferred_separator) + "tovarind.txt";
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else {
            pending = true;
            if (c != '\r')
                line += c;
        }
    }
    if (pending)
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> ReadTextFileLines(const std::string& path)
{
    if (std::filesystem::is_directory(path))
        throw ErrorFor(EISDIR);
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw ErrorFor(errno);
    std::string content;
    char buffer[8192];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get()))
        content.append(buffer, got);
    if (std::ferror(file.get()))
        throw ErrorFor(EIO);
    return SplitLines(content);
}
