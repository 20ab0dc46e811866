/*
 * Creates a dialog's child controls and positions them later, linked by the control id. A control
 * starts with zero size, so it shows nothing until PlaceControl gives it a rectangle.
 */
#include "Win32Controls.h"

#include "Win32Error.h"

HWND CreateControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, HFONT font)
{
    const HWND control = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         GetModuleHandleW(nullptr), nullptr);
    if (!control)
        ThrowLastError("CreateWindowExW (a dialog's control)");
    // The control uses the font without owning it, so the font must outlive that use.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void PlaceControl(HWND parent, int id, int left, int top, int width, int height)
{
    MoveWindow(GetDlgItem(parent, id), left, top, width, height, TRUE);
}
