/*
 * Frees owned windows and fonts through their matching system calls.
 */
#include "Win32Handles.h"

#include "Win32Api.h"

void TDestroyWindow::operator()(HWND__* window) const
{
    DestroyWindow(window);
}

void TDeleteFont::operator()(HFONT__* font) const
{
    DeleteObject(font);
}
