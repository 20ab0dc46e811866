#include "CommandLine.h"

#include "TerminalText.h"
#include "UserTexts.h"

#include <span>
#include <string_view>

namespace
{
TCommandLine WithMode(TRunMode mode)
{
    TCommandLine read;
    read.mode = mode;
    return read;
}

TCommandLine Refused(std::string problem)
{
    TCommandLine refused = WithMode(TRunMode::Unknown);
    refused.problem = std::move(problem);
    return refused;
}
}

TCommandLine ReadCommandLine(int argc, const char* const argv[])
{
    if (argc <= 1)
        return {};
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    if (arguments.size() == 1) {
        const std::string_view argument = arguments[0];
        if (argument == "--help")
            return WithMode(TRunMode::Help);
        if (argument == "--version")
            return WithMode(TRunMode::Version);
    }
    // A script that says more, or other, than it means is stopped before
    // anything is read or written.
    TCommandLine read;
    bool withoutWindow = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--sem-janela") {
            if (withoutWindow)
                return Refused(RepeatedOptionText(argument));
            withoutWindow = true;
        } else if (argument == "--previa") {
            if (read.preview)
                return Refused(RepeatedOptionText(argument));
            read.preview = true;
        } else if (argument == "--lista") {
            if (read.listPath)
                return Refused(RepeatedOptionText(argument));
            // A name that starts like an option is taken for a forgotten
            // name; "./-x.csv" still names such a file.
            if (i + 1 == arguments.size() || arguments[i + 1][0] == '-' || arguments[i + 1][0] == '\0')
                return Refused(MissingListFileText());
            read.listPath = arguments[++i];
        } else {
            return Refused(UnrecognisedArgumentsText(arguments));
        }
    }
    if (!withoutWindow)
        return Refused(OptionWithoutWindowText(read.preview ? "--previa" : "--lista"));
    read.mode = TRunMode::WithoutWindow;
    return read;
}
