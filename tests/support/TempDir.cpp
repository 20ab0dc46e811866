/*
 * Gives tests folders and files of their own, with cleanup tied to object lifetime: setup throws
 * on failure, while destructors drop errors.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "barras-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = buffer.data();
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TCurrentDirectory::TCurrentDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(directory);
}

TCurrentDirectory::~TCurrentDirectory()
{
    std::error_code ignored;
    // Nested objects must end in reverse order of creation, since each restores only the directory
    // it found.
    std::filesystem::current_path(previous_, ignored);
}

void WriteFile(const std::filesystem::path& file, const std::string& content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> TTempDir::FileNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order; sorting lets tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}
