#include "SettingsFile.h"

#include "UserTexts.h"
#include "Windows1252.h"

#include <algorithm>
#include <filesystem>
#include <optional>

std::string SettingsFilePath()
{
    std::error_code error;
    const auto directory = std::filesystem::current_path(error);
    if (error)
        throw EInOutError(3, PathNotFoundText());
#if defined(_WIN32)
    // UTF-8, which any folder's name has, unlike the ANSI code page: the
    // read makes it UTF-16 again.
    const std::u8string utf8 = directory.u8string();
    const std::string folder(utf8.begin(), utf8.end());
#else
    const std::string folder = directory.string();
#endif
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + "tovarind.txt";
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

std::string DatabaseNameFromFirstLine(std::string_view line,
                                      const std::function<std::optional<std::string>(std::u32string_view)>& toAnsi)
{
    const bool ascii = std::ranges::all_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return std::string(line);
    const std::optional<std::u32string> characters = Utf8Characters(line);
    if (!characters)
        return std::string(line); // written in the ANSI code page already
    // A name the code page cannot hold is kept as written: the client then
    // reports it as a file it cannot open, which is what it is.
    return toAnsi(*characters).value_or(std::string(line));
}
