#pragma once

struct TCommandLine;

// One press of Ok on the real window, never shown, with no display needed:
// what the message boxes would say is written to the terminal. A preview
// instead when asked, and the list of the barcodes given written to a file.
// Returns the exit status (see ExitStatus.h).
int RunWithoutWindow(const TCommandLine& commandLine, int argc, char* argv[]);

// Carries out any mode but the window's (the caller opens that one) and
// returns the exit status.
int RunWithArguments(const TCommandLine& commandLine, int argc, char* argv[]);
