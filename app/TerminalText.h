#pragma once

#include <cstdio>
#include <string>

// Writes a Windows-1252 text to a terminal stream in the terminal's encoding
// (UTF-8 on Linux), not in the program's code page, and flushes it so the
// text is there even if the process ends abruptly afterwards. False when
// the text could not be written whole (a full disk, a closed stream).
bool WriteTerminalText(std::FILE* stream, const std::string& cp1252Text);

// A command-line argument, in the encoding the process got it in, as a
// Windows-1252 text; characters the code page lacks become "?".
std::string ArgumentToCp1252(const std::string& argument);
