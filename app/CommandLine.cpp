#include "CommandLine.h"

#include "TerminalText.h"
#include "UserTexts.h"
#include "WithoutWindow.h"

#include <span>
#include <string_view>

TRunMode RunModeFromArguments(int argc, const char* const argv[])
{
    if (argc <= 1)
        return TRunMode::Window;
    // One option at a time: a script that says more than it means is
    // stopped before anything is read or written.
    if (argc > 2)
        return TRunMode::Unknown;
    const std::string_view argument = argv[1];
    if (argument == "--sem-janela")
        return TRunMode::WithoutWindow;
    if (argument == "--help")
        return TRunMode::Help;
    if (argument == "--version")
        return TRunMode::Version;
    return TRunMode::Unknown;
}

int RunWithArguments(TRunMode mode, int argc, char* argv[])
{
    switch (mode) {
    case TRunMode::Window:
    case TRunMode::WithoutWindow:
        break;
    case TRunMode::Help:
        return WriteTerminalText(stdout, UsageText()) ? ExitStatus::Done : ExitStatus::Failed;
    case TRunMode::Version:
        return WriteTerminalText(stdout, VersionText(ATUALIZABARRAS_VERSION)) ? ExitStatus::Done : ExitStatus::Failed;
    case TRunMode::Unknown:
        WriteTerminalText(stderr, UnrecognisedArgumentsText(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))));
        return ExitStatus::Usage;
    }
    return RunWithoutWindow(argc, argv);
}
