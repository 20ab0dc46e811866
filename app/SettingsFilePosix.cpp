#include "SettingsFile.h"

#include "UserTexts.h"
#include "Windows1252.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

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

// How long the read waits for a file that keeps it waiting before it
// looks whether it was cancelled.
constexpr std::chrono::milliseconds WaitSlice(50);

class TFileDescriptor
{
public:
    explicit TFileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~TFileDescriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    explicit operator bool() const { return descriptor_ >= 0; }
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};
}

std::string ReadTextFileFirstLine(const std::string& path, const std::function<void()>& checkCancelled)
{
    if (std::filesystem::is_directory(path))
        throw ErrorFor(EISDIR);
    // Not blocking: a FIFO with no writer would hold the press in open().
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        throw ErrorFor(errno);
    // Read to the end all the same, so a file that fails part way is
    // reported as before.
    TFirstLineReader reader;
    char buffer[65536];
    for (;;) {
        if (checkCancelled)
            checkCancelled();
        // A regular file is always ready; a FIFO is once a writer has
        // written, or has come and gone.
        pollfd ready{file.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(WaitSlice.count()));
        if (polled < 0 && errno != EINTR)
            throw ErrorFor(EIO);
        if (polled <= 0)
            continue;
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            throw ErrorFor(EIO);
        }
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        if (reader.TooLong())
            throw EFirstLineTooLong(reader.Line());
    }
    return reader.Line();
}

std::string DatabaseNameShown(const std::string& name)
{
    const std::optional<std::u32string> characters = Utf8Characters(name);
    if (!characters)
        return name;
    std::string shown;
    for (const char32_t character : *characters)
        shown += UnicodeToWindows1252(character).value_or('?');
    return shown;
}
