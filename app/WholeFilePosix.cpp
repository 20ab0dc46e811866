#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string SystemReason(int error)
{
    return std::strerror(error);
}

// The folder the path names its file in.
std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Whether a regular file may be replaced by one of the kind.
bool Replaceable(const std::string& path, off_t size, const TWholeFileKind& kind)
{
    if (size == 0)
        return true;
    std::ifstream file(path, std::ios::binary);
    std::string start(kind.startBytes, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(file.gcount()));
    return kind.mayReplace(start);
}

// The characters mkostemp puts in place of the pattern's XXXXXX.
constexpr std::size_t RandomCharacters = 6;

// Whether the file is still named in its folder: a run that finds a
// partial file nobody holds removes it, and may have found this one
// between its making and its lock.
bool StillNamed(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_nlink > 0;
}

// Removes the partial files of the list, beside it, that no run holds: the
// ones runs killed before their end left. A run holds its own for as long
// as it may write it (an exclusive lock, gone with the process however it
// ends), so a lock this run gets is a file nobody will finish.
void RemoveAbandonedPartials(const std::string& folder, const std::string& stem, const std::string& own)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != stem.size() + RandomCharacters || name.compare(0, stem.size(), stem) != 0)
            continue;
        const std::string partial = folder + "/" + name;
        if (partial == own)
            continue;
        const int descriptor = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            ::unlink(partial.c_str());
        ::close(descriptor);
    }
}

bool WriteAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
}

TWholeFile::TWholeFile(std::string path, std::string shownPath, const TWholeFileKind& kind)
    : path_(std::move(path)), shownPath_(std::move(shownPath)), kind_(kind)
{
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            throw EWholeFile(kind_.isFolder(shownPath_));
        // A link is not followed, nor is a device or a pipe written into.
        if (!S_ISREG(status.st_mode))
            throw EWholeFile(kind_.notRegularFile(shownPath_));
        if (!Replaceable(path_, status.st_size, kind_))
            throw EWholeFile(kind_.wouldReplaceAnotherFile(shownPath_));
        // The new file keeps the permissions of the file it replaces.
        mode_ = status.st_mode & 07777;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        struct stat folder {};
        if (::stat(FolderOf(path_).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            throw EWholeFile(kind_.folderMissing(shownPath_));
        // A new file gets what any program's new file gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    } else {
        throw EWholeFile(kind_.folderNotWritable(shownPath_, SystemReason(errno)));
    }

    // Beside the path, so the rename at the end stays within one file system;
    // named after the file and not hidden, so that the file a run killed
    // before its end leaves behind is found beside it, and removed by the
    // next run for it. Held locked from its making to the rename.
    const std::string folder = FolderOf(path_);
    const std::string stem = std::filesystem::path(path_).filename().string() + ".parcial-";
    for (;;) {
        std::string pattern = folder + "/" + stem + std::string(RandomCharacters, 'X');
        descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ < 0)
            throw EWholeFile(kind_.folderNotWritable(shownPath_, SystemReason(errno)));
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0 && StillNamed(descriptor_)) {
            temporaryPath_ = pattern;
            break;
        }
        // Another run took it for a leftover as it was made: a new one.
        ::close(std::exchange(descriptor_, -1));
    }
    RemoveAbandonedPartials(folder, stem, temporaryPath_);
}

TWholeFile::~TWholeFile()
{
    // Removed while still held, so no other run removes it meanwhile.
    if (!written_ && !temporaryPath_.empty())
        ::unlink(temporaryPath_.c_str());
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void TWholeFile::Append(std::string_view bytes)
{
    if (written_ || descriptor_ < 0)
        throw std::logic_error("TWholeFile::Append: the file is in place already");
    if (!WriteAll(descriptor_, bytes))
        throw EWholeFile(kind_.notWritten(shownPath_, SystemReason(errno)));
}

void TWholeFile::Commit()
{
    if (written_ || descriptor_ < 0)
        throw std::logic_error("TWholeFile::Commit: the file is in place already");
    const auto failed = [this](int error) { return EWholeFile(kind_.notWritten(shownPath_, SystemReason(error))); };
    if (::fchmod(descriptor_, mode_) != 0 || ::fsync(descriptor_) != 0)
        throw failed(errno);
    // The file stays open, and locked, until it has its place: another run
    // would take it for a leftover once closed. What it holds is on the disk.
    // Whatever took the path's place during the press must be as safe to
    // replace as what was checked before it.
    if (struct stat status {}; ::lstat(path_.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            throw EWholeFile(kind_.notRegularFile(shownPath_));
        if (!Replaceable(path_, status.st_size, kind_))
            throw EWholeFile(kind_.wouldReplaceAnotherFile(shownPath_));
    }
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0)
        throw failed(errno);
    written_ = true;
    ::close(std::exchange(descriptor_, -1));
    // The rename itself made durable, as far as the folder allows.
    if (const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
