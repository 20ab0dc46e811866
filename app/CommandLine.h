#pragma once

#include <optional>
#include <string>

// What the arguments ask for. Without any, the window opens as always.
enum class TRunMode { Window, WithoutWindow, Help, Version, Unknown };

// The arguments read. A run without a window may ask for a preview, and
// for the list of the barcodes given.
struct TCommandLine
{
    TRunMode mode = TRunMode::Window;
    bool preview = false;
    std::optional<std::string> listPath; // as given, in the terminal's encoding
    // Unknown mode: what the user is told (Windows-1252), the usage included.
    std::string problem;
};

TCommandLine ReadCommandLine(int argc, const char* const argv[]);
