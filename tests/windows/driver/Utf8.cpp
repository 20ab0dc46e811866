/*
 * Converts between UTF-16 and UTF-8 and writes finished lines to standard output. Both conversions
 * call the system twice, first to learn the size and then to fill a string of that size.
 */
#include "Utf8.h"

#include <windows.h>

#include <stdexcept>

std::string ToUtf8(const std::wstring& text)
{
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // Given an explicit length, the count includes no terminator: a lone "é" gives 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

void PrintLine(const std::string& line)
{
    // WriteFile, not the C run-time: its text mode would translate the bytes.
    const std::string bytes = line + "\n";
    DWORD written = 0;
    // A partial write counts as a failure too, so a cut line is not taken for a whole one.
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        || written != bytes.size())
        throw std::runtime_error("cannot write to standard output");
}
