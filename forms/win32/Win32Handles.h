#pragma once

// Owners of the system's handles, declared without <windows.h> so that the
// framework's header leaves the application's names alone (windows.h
// defines hundreds of macros).

#include <memory>

struct HWND__;
struct HFONT__;

struct TDestroyWindow
{
    void operator()(HWND__* window) const;
};

struct TDeleteFont
{
    void operator()(HFONT__* font) const;
};

// A window we created and destroy, unless the system destroyed it first (a
// parent or owner going): its window procedure then lets go of it on
// WM_NCDESTROY.
using TWindowOwner = std::unique_ptr<HWND__, TDestroyWindow>;
using TFontOwner = std::unique_ptr<HFONT__, TDeleteFont>;
