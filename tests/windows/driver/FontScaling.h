#pragma once

#include <windows.h>

#include <string>

// What a form designed at 96 pixels per inch should measure on this screen:
// its font's height scaled by the screen's pixels per inch, then its bounds by
// the height of the text that font gives, against the 13 pixels of the
// design's "MS Sans Serif" at 96.
struct TScaledFont
{
    int pixelsPerInch = 0;
    int height = 0;     // the LOGFONT height asked for
    int textHeight = 0; // tmHeight of the font the system gave
};

struct TBounds
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

int ScreenPixelsPerInch();
TScaledFont ScaleFont(const std::wstring& faceName, int designHeight);
// Each of the four scaled alone, rounded to the nearest pixel.
TBounds ScaleBounds(const TBounds& design, const TScaledFont& font);

// The width of one line of text in the system's caption font, and the font's
// height (tmHeight).
SIZE CaptionTextSize(const std::wstring& text);
