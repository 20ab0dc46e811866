#pragma once

#include <string>
#include <string_view>

// The application title derived from the program file's name: the name after
// the last path separator, cut at its first ".", every character after the
// first in lower case ("C:\Prog\AbcDef.exe" gives "Abcdef").
std::string ApplicationTitleFromFileName(std::string_view fileName);

// The text of the error box: a "." is appended when the text is not empty and
// its last character comes after "." in the code page (a letter, a digit, "/",
// ":", "?"...), so "File not found" reads "File not found.".
std::string ErrorBoxText(std::string text);
