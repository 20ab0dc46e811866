#include "SettingsFile.h"

#include "UserTexts.h"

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

namespace
{
// The characters of a text that is strict UTF-8 (no over-long form, no
// surrogate, nothing past U+10FFFF); nothing for any other text.
std::optional<std::u32string> Utf8Characters(std::string_view text)
{
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at++]);
        int following = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            characters += lead;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        char32_t character = lead & (0x3F >> following);
        for (; following > 0; --following, ++at) {
            if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
                return std::nullopt;
            character = character << 6 | (static_cast<unsigned char>(text[at]) & 0x3F);
        }
        if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            return std::nullopt;
        characters += character;
    }
    return characters;
}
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
