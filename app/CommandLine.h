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

// Exit statuses of a run from a script.
namespace ExitStatus
{
constexpr int Done = 0;           // the pass ended ("Acabou")
constexpr int Failed = 1;         // any other failure, shown as an error
constexpr int InvalidDatabase = 2; // "O arquivo ... é inválido"
constexpr int Usage = 64;         // an argument the program does not know, a list it cannot write
// Ended by SIGINT (130) or SIGTERM (143), as shells report a signal: the
// press was cancelled and what it wrote committed.
constexpr int EndRequested(int signal) { return 128 + signal; }
}

// Carries out any mode but the window's (the caller opens that one) and
// returns the exit status.
int RunWithArguments(const TCommandLine& commandLine, int argc, char* argv[]);
