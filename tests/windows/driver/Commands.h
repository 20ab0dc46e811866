#pragma once

#include <string>
#include <vector>

// The driver's commands; each prints what it found, one fact a line, and
// throws when it cannot do what it was asked.

// show CAPTION-PART BOUND-MS: waits for a visible top-level window whose
// caption holds CAPTION-PART, then prints its caption, outer and client
// size, where it is on the screen, the screen's pixels per inch, and each
// child window: bounds in client coordinates, class, text. (Not its font:
// a font handle means nothing in another process.)
void ShowWindow(const std::vector<std::wstring>& arguments);
// press CAPTION-PART BUTTON BOUND-MS: waits for the window, then clicks its
// button whose caption is BUTTON (posted, so a box the click opens does not
// hold the driver).
void PressButton(const std::vector<std::wstring>& arguments);
// close CAPTION-PART BOUND-MS: waits for the window, then asks it to close
// (WM_CLOSE, as the close button and taskkill without /F do).
void CloseWindow(const std::vector<std::wstring>& arguments);
// titlebar CAPTION-PART BOUND-MS: waits for the window, then prints its
// caption's width in the system's caption font and that font's height
// ("caption-text WIDTH HEIGHT"), and the room its title bar leaves for the
// caption: the width between the frame's edges, less the caption buttons and
// the icon it shows ("caption-room WIDTH").
void MeasureTitleBar(const std::vector<std::wstring>& arguments);
// run BOUND-MS PROGRAM ARGUMENTS: runs PROGRAM with ARGUMENTS as its command
// line, unquoted, waits for it and prints its exit status.
void RunProgram(const std::vector<std::wstring>& arguments);
// scaled FACE HEIGHT LEFT TOP WIDTH HEIGHT: the font and bounds a form
// designed at 96 pixels per inch should have on this screen.
void PrintScaledDesign(const std::vector<std::wstring>& arguments);
