/*
 * Holds a window's device context for the object's lifetime.
 */
#include "Win32Gdi.h"

#include "Win32Error.h"

TWindowDC::TWindowDC(HWND window) : window_(window), dc_(GetDC(window))
{
    if (!dc_)
        ThrowLastError("GetDC");
}

TWindowDC::~TWindowDC()
{
    ReleaseDC(window_, dc_);
}
