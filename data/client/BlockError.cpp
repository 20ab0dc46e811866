/*
 * Rebuilds an error's text without the lines that place it inside a block.
 */
#include "client/BlockError.h"

#include "client/IBError.h"

#include <sstream>
#include <string>
#include <string_view>

EIBError WithoutBlockFrames(const EIBError& error)
{
    std::istringstream lines(error.what());
    std::string kept;
    std::string line;
    while (std::getline(lines, line)) {
        // The marker counts with or without one leading dash, so "-At block line: 3" goes too.
        const std::string_view text = std::string_view(line).substr(line.starts_with('-') ? 1 : 0);
        if (text.starts_with("At block line:"))
            continue;
        kept += (kept.empty() ? "" : "\n") + line;
    }
    return error.WithMessage(kept);
}
