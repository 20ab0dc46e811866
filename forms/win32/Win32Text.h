#pragma once

#include <string>
#include <string_view>

// The program's texts are Windows-1252 whatever the system's code page; the
// system takes and gives UTF-16.
std::wstring WideFromWindows1252(std::string_view text);
// Characters the code page lacks become '?'.
std::string Windows1252FromWide(std::wstring_view text);
