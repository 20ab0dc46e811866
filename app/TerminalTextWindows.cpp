#include "TerminalText.h"

#include "Windows1252.h"
#include "WindowsFiles.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>


namespace
{
// wchar_t is UTF-16 on Windows.
std::wstring FromCp1252(const std::string& text)
{
    const std::u16string utf16 = Utf16FromWindows1252(text);
    return std::wstring(utf16.begin(), utf16.end());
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
    const std::wstring wide = WideFromCodePage(argument, CP_ACP);
    if (wide.empty())
        return std::string(argument.size(), '?');
    return Windows1252FromUtf16(std::u16string(wide.begin(), wide.end()));
}
