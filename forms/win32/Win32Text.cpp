#include "Win32Text.h"

#include "Windows1252.h"

// wchar_t is UTF-16 on Windows: only the string type changes.
std::wstring WideFromWindows1252(std::string_view text)
{
    const std::u16string utf16 = Utf16FromWindows1252(text);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string Windows1252FromWide(std::wstring_view text)
{
    return Windows1252FromUtf16(std::u16string(text.begin(), text.end()));
}
