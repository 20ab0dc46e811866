#pragma once

#include <string>

// The driver reads the system's texts in UTF-16 and prints them as UTF-8,
// which the Linux side compares byte for byte.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// One line to standard output, as UTF-8 bytes, whatever the console's code page.
void PrintLine(const std::string& line);
