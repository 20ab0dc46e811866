#pragma once

#include <optional>
#include <string>

// What the arguments ask for. Without any, the window opens as always.
enum class TRunMode { Window, WithoutWindow, Help, Version, Unknown };

// Labels asked for (--etiquetas): the file, an earlier list to print
// instead of a press's products (--da-lista), the sheet (--folha) and the
// label the first sheet starts at (--inicio), all as given.
struct TLabelOptions
{
    std::string path; // in the terminal's encoding
    std::optional<std::string> earlierListPath;
    std::string sheetName;
    unsigned firstLabel = 1;
};

// The arguments read. A run without a window may ask for a preview, for
// the list of the barcodes given and for their labels.
struct TCommandLine
{
    TRunMode mode = TRunMode::Window;
    bool preview = false;
    std::optional<std::string> listPath; // as given, in the terminal's encoding
    std::optional<TLabelOptions> labels;
    // Unknown mode: what the user is told (Windows-1252), the usage included.
    std::string problem;
};

TCommandLine ReadCommandLine(int argc, const char* const argv[]);
