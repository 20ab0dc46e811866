#pragma once

// What the framework's contract test needs from the Windows API beyond
// Forms.h: a session of its own, Esc as the system delivers it (a key
// message through the event loop), and what the user sees.

#include "Forms.h"

#include <windows.h>

class TContractSession
{
public:
    TContractSession() : session_(argc_, argv_, TSessionKind::Window) {}

private:
    int argc_ = 0;
    char* argv_[1] = {nullptr};
    TFrameworkSession session_;
};

inline void PressEscape(HWND window)
{
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(window, WM_KEYUP, VK_ESCAPE, 0);
}
inline void PressEscape(TForm& form)
{
    PressEscape(form.Handle());
}
inline void PressEscape(TProgressDialog& dialog)
{
    PressEscape(dialog.Handle());
}

inline bool IsOpen(const TForm& form)
{
    return form.Handle() && IsWindowVisible(form.Handle());
}

inline bool CancelEnabled(const TProgressDialog& dialog)
{
    return IsWindowEnabled(GetDlgItem(dialog.Handle(), ProgressCancelId));
}
