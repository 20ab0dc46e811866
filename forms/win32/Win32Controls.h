#pragma once

#include "Win32Api.h"

// A control on a dialog, in its font.
HWND CreateControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, HFONT font);
// A child moved to the rectangle, client coordinates.
void PlaceControl(HWND parent, int id, int left, int top, int width, int height);
