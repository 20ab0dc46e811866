#pragma once

#include <string_view>

// The two standard fonts the labels use; a PDF reader has both built in, so
// the file carries no font, only their names.
enum class THelvetica { Regular, Bold };

// A character's advance width in thousandths of the font size; its code is
// WinAnsi (Windows-1252), the encoding the labels' fonts are declared with.
unsigned HelveticaWidth(THelvetica font, unsigned char code);
// Whether WinAnsi draws a character at that code (not a control code nor one
// of the five codes it leaves undefined).
bool WinAnsiHasCharacter(unsigned char code);
// The width of a line of text at fontSize, in the font size's unit.
double HelveticaTextWidth(THelvetica font, std::string_view text, double fontSize);
