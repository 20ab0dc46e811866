#include "SettingsFile.h"

#include "UserTexts.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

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
    if (Complete())
        return;
    const auto end = piece.find('\n');
    complete_ = end != std::string_view::npos;
    // Room for a mark and one byte past the longest line: enough to tell.
    const std::size_t room = MaxLineBytes + 4;
    for (char c : piece.substr(0, end)) {
        if (c == '\r')
            carriageReturnAtStart_ = carriageReturnAtStart_ || seen_ < 3;
        else if (kept_.size() < room)
            kept_ += c;
        else
            break;
        ++seen_;
    }
}

std::size_t TFirstLineReader::MarkBytes() const
{
    // The mark an editor writes when it saves as UTF-8: no file name starts
    // with it. Elsewhere the same bytes are kept.
    static constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    return !carriageReturnAtStart_ && std::string_view(kept_).starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

bool TFirstLineReader::TooLong() const
{
    return kept_.size() - MarkBytes() > MaxLineBytes;
}

std::string TFirstLineReader::Line() const
{
    return kept_.substr(MarkBytes(), MaxLineBytes);
}

std::string FirstLine(std::string_view text)
{
    TFirstLineReader reader;
    reader.Feed(text);
    return reader.Line();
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
