#pragma once

#include <QString>

#include <cstdio>
#include <string>

// Writes a text to a terminal stream in the terminal's encoding (UTF-8 on
// Linux), not in the program's single-byte code page, and flushes it so
// the text is there even if the process ends abruptly afterwards. False
// when the text could not be written whole (a full disk, a closed stream).
bool WriteTerminalText(std::FILE* stream, const QString& text);
// The same for a Windows-1252 text.
bool WriteTerminalText(std::FILE* stream, const std::string& cp1252Text);
