#pragma once

// What the Windows files of app/ share: an owned file handle, and a
// multi-byte text in UTF-16.

#include <windows.h>

#include <string>

class TFileHandle
{
public:
    explicit TFileHandle(HANDLE handle) : handle_(handle) {}
    ~TFileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// Empty for an empty text, or one the code page cannot read with `flags`
// (MB_ERR_INVALID_CHARS refuses what is not that code page).
inline std::wstring WideFromCodePage(const std::string& text, UINT codePage, DWORD flags = 0)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}
