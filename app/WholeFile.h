#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

// A file that cannot be written; what() is the text for the user, in
// Windows-1252.
class EWholeFile : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What one kind of file (the list, the labels) is told with, and which
// files already at its path it may replace.
struct TWholeFileKind
{
    std::string (*isFolder)(std::string_view path);
    std::string (*folderMissing)(std::string_view path);
    std::string (*notRegularFile)(std::string_view path);
    std::string (*wouldReplaceAnotherFile)(std::string_view path);
    std::string (*folderNotWritable)(std::string_view path, std::string_view detail);
    std::string (*notWritten)(std::string_view path, std::string_view detail);
    // Whether a file that is not empty may be replaced, from its first
    // startBytes bytes (or all of a shorter one).
    bool (*mayReplace)(std::string_view firstBytes);
    std::size_t startBytes;
};

// A file the program writes whole or not at all. The path is checked, and a
// temporary file made beside it, when the object is made, before anything is
// read: a file that cannot be written stops the run at its start. The bytes
// go into the temporary file, which is renamed over the path at the end, so
// the path holds the old file or the whole new one, never part of one. Only
// an empty file, or one the kind may replace, is replaced: a folder, a
// symbolic link, a device, a pipe or a file holding anything else at the
// path is refused. A temporary file not put in place is removed.
class TWholeFile
{
public:
    // path: as given; shownPath: the same in Windows-1252, for messages.
    // Raises EWholeFile when the file cannot be written there. Reads the
    // process's file mode mask: call it before any other thread starts.
    TWholeFile(std::string path, std::string shownPath, const TWholeFileKind& kind);
    ~TWholeFile();
    TWholeFile(const TWholeFile&) = delete;
    TWholeFile& operator=(const TWholeFile&) = delete;

    // Adds bytes to the temporary file. Raises EWholeFile when that fails.
    void Append(std::string_view bytes);
    // Puts the file in place, once. Raises EWholeFile when that fails; the
    // path is then as it was.
    void Commit();

    const std::string& ShownPath() const { return shownPath_; }

private:
#if defined(_WIN32)
    std::wstring path_;
    std::string shownPath_;
    std::wstring temporaryPath_;
    std::unique_ptr<void, void (*)(void*)> file_{nullptr, nullptr}; // the temporary file's HANDLE
#else
    std::string path_;
    std::string shownPath_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    mode_t mode_ = 0;
#endif
    const TWholeFileKind& kind_;
    bool written_ = false;
};
