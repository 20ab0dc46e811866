#pragma once

#include "Win32Api.h"

// A window class registered for the process's lifetime, or the session's.
class TWindowClass
{
public:
    // `icon` names an icon of the program's resources; without it, or when
    // the program has none, the system's.
    TWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr, HCURSOR cursor = nullptr,
                 const wchar_t* icon = nullptr);
    ~TWindowClass();
    TWindowClass(const TWindowClass&) = delete;
    TWindowClass& operator=(const TWindowClass&) = delete;

    const wchar_t* Name() const { return name_; }

private:
    const wchar_t* name_;
};
