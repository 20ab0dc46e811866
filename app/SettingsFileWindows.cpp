#include "SettingsFile.h"

#include "UserTexts.h"
#include "Windows1252.h"
#include "WindowsFiles.h"

#include <windows.h>

#include <string>

namespace
{
EInOutError ErrorFor(DWORD error)
{
    // The run-time's codes are the system's own error numbers.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return EInOutError(2, FileNotFoundText());
    case ERROR_PATH_NOT_FOUND:
        return EInOutError(3, PathNotFoundText());
    case ERROR_ACCESS_DENIED:
        return EInOutError(5, AccessDeniedText());
    default:
        return EInOutError(100, DiskReadErrorText());
    }
}

std::wstring SettingsPath(const std::string& path)
{
    std::wstring wide = WideFromCodePage(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    return wide.empty() ? WideFromCodePage(path, CP_ACP) : wide;
}

std::optional<std::string> InAnsiCodePage(std::u32string_view characters)
{
    const std::u16string utf16 = Utf16FromCharacters(characters);
    const std::wstring wide(utf16.begin(), utf16.end());
    // No best fit: "ã" must not quietly become "a" in a file's name.
    BOOL lacking = FALSE;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lacking);
    if (length <= 0 || lacking)
        return std::nullopt;
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), length, nullptr, nullptr);
    return ansi;
}
}

std::string ReadTextFileFirstLine(const std::string& path, const std::function<void()>& checkCancelled)
{
    const std::wstring widePath = SettingsPath(path);
    // A folder is refused as the POSIX read refuses it (EISDIR there).
    if (const DWORD attributes = GetFileAttributesW(widePath.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw ErrorFor(ERROR_ACCESS_DENIED);
    // Shared for everything, so a file open in an editor is read all the same.
    const TFileHandle file(CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throw ErrorFor(GetLastError());
    // Read to the end all the same, so a file that fails part way is
    // reported as on Linux.
    TFirstLineReader reader;
    char buffer[65536];
    for (;;) {
        if (checkCancelled)
            checkCancelled();
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            // A pipe's writer that went away is the end of its text.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            throw ErrorFor(ERROR_READ_FAULT);
        }
        if (got == 0)
            break;
        reader.Feed(std::string_view(buffer, got));
        if (reader.TooLong())
            throw EFirstLineTooLong(reader.Line());
    }
    return DatabaseNameFromFirstLine(reader.Line(), InAnsiCodePage);
}

std::string DatabaseNameShown(const std::string& name)
{
    return name;
}
