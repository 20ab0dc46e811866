#pragma once

#include <chrono>
#include <string>

// Runs a program with a command line given as is (Wine would quote an
// argument holding spaces, which some programs do not take: an NSIS
// uninstaller's "_?=C:\Program Files\..."), waits for it up to `bound` and
// gives its exit status; throws when it cannot start or does not end.
unsigned long RunAndWait(const std::wstring& program, const std::wstring& arguments, std::chrono::milliseconds bound);
