/*
 * Returns the paths the build passes in as macros.
 */
#include "BuildPaths.h"

const char* ProgramPath() { return PROGRAM_PATH; }
const char* InstalledPrefix() { return INSTALLED_PREFIX; }
const char* LibraryWithoutMaster() { return LIBRARY_WITHOUT_MASTER; }
