#pragma once

#include "Win32Api.h"

// The window's outer size for the client size, as its frame has it.
SIZE OuterSizeForClient(HWND window, SIZE client);
// The top-left corner that centres `size` over `area`, kept inside `within`.
POINT CentredIn(const RECT& area, SIZE size, const RECT& within);
// The work area of the screen the window is on (the main screen without one).
RECT WorkAreaOf(HWND window);
