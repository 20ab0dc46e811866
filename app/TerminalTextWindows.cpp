#include "TerminalText.h"

#include "Windows1252.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>


namespace
{
std::wstring FromCp1252(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (const char byte : text)
        wide += static_cast<wchar_t>(Windows1252ToUnicode(static_cast<unsigned char>(byte)));
    return wide;
}

// The console's handle behind a stream, or nothing when the stream goes to
// a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

bool WriteToConsole(HANDLE console, const std::wstring& text)
{
    // In pieces: a console takes only so much in one call.
    constexpr std::size_t Piece = 8192;
    for (std::size_t at = 0; at < text.size();) {
        const auto count = static_cast<DWORD>(std::min(Piece, text.size() - at));
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + at, count, &written, nullptr) || written == 0)
            return false;
        at += written;
    }
    return true;
}

std::string ToAnsiCodePage(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), length, nullptr, nullptr);
    return ansi;
}
}

// A console shows Unicode whatever its code page (850 on a Brazilian
// Windows); a file or a pipe gets the ANSI code page, which Notepad and a
// .bat's redirection expect.
bool WriteTerminalText(std::FILE* stream, const std::string& cp1252Text)
{
    const std::wstring text = FromCp1252(cp1252Text);
    if (const HANDLE console = ConsoleOf(stream)) {
        // What the stream still holds goes first, in order.
        const bool flushed = std::fflush(stream) == 0;
        return WriteToConsole(console, text) && flushed;
    }
    const std::string bytes = ToAnsiCodePage(text);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fflush(stream) == 0 && written && bytes.empty() == text.empty();
}

// The process got its arguments in the ANSI code page.
std::string ArgumentToCp1252(const std::string& argument)
{
    if (argument.empty())
        return {};
    const int size = static_cast<int>(argument.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, argument.data(), size, nullptr, 0);
    if (length <= 0)
        return std::string(argument.size(), '?');
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, argument.data(), size, wide.data(), length);
    std::string cp1252;
    cp1252.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size(); ++at) {
        char32_t character = wide[at];
        // A character beyond the first plane is one "?", not two.
        if (character >= 0xD800 && character <= 0xDBFF && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 &&
            wide[at + 1] <= 0xDFFF) {
            character = 0x10000 + ((character - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
            ++at;
        }
        cp1252 += UnicodeToWindows1252(character).value_or('?');
    }
    return cp1252;
}
