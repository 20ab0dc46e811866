#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's texts are single-byte Windows-1252; Qt shows Unicode.
QString FromCp1252(std::string_view text);

// Characters Windows-1252 lacks become "?".
std::string ToCp1252(const QString& text);
