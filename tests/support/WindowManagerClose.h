#pragma once

#include <string>

// Asks a window on an X display to close the way a window manager does when
// the user clicks its close button: a WM_DELETE_WINDOW message. (xdotool's
// windowclose destroys the window instead, which no user can do.)
void CloseAsTheWindowManagerDoes(const std::string& display, unsigned long window);
