#pragma once

#include "FormDesign.h"
#include "Win32Api.h"
#include "Win32Handles.h"

#include <string>

// Sizes are designed at 96 pixels per inch with a text height of 13: a
// font's height scales with the screen's pixels per inch, everything else
// with the text height the font then has.
inline constexpr int DesignPixelsPerInch = 96;
inline constexpr int DesignTextHeight = 13;

// Per monitor, so the system never stretches our windows' bitmaps.
void MakeProcessDpiAware();
// The pixels per inch of the screen the window is on.
unsigned WindowDpi(HWND window);
TFontOwner CreateDesignedFont(const TFontDesign& design, unsigned dpi);
// The system's metric and its fonts for that many pixels per inch; where
// Windows is too old to tell, the main screen's.
int SystemMetric(int index, unsigned dpi);
NONCLIENTMETRICSW NonClientMetrics(unsigned dpi);

struct TFontMetrics
{
    int height = 0;     // tmHeight
    int lineHeight = 0; // from one line to the next
    int mWidth = 0;     // an 'M'
};
TFontMetrics MeasureFont(HWND window, HFONT font);
// The size the text takes, its lines as given, words wrapped at maxWidth
// when there is one (a static control's SS_LEFT wraps them the same way).
SIZE MeasureText(HWND window, HFONT font, const std::wstring& text, int maxWidth = 0);
