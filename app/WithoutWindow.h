#pragma once

// One press of Ok on the real window, never shown, with no display needed:
// what the message boxes would say is written to the terminal. Returns the
// exit status (ExitStatus in CommandLine.h).
int RunWithoutWindow(int argc, char* argv[]);
