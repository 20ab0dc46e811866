#pragma once

// Where the build put what the tests run. The test cases are compiled once
// and linked into a test program per build of the program (as built, and
// with the sanitizers); each program is linked with the paths of its own.

// The program's executable.
const char* ProgramPath();
// The folder the program is installed into before the installed program's
// tests, and removed after them.
const char* InstalledPrefix();
// A client library whose entry point returns no master interface.
const char* LibraryWithoutMaster();
