#pragma once

#include <string>
#include <vector>

namespace Firebird { class IMaster; }

// The Firebird client library is loaded at run time, on first use, so the
// program starts and shows its window on a machine without it. The
// environment variable FBCLIENT may name the library file; otherwise the
// usual names are tried. A library that cannot be loaded raises EIBError.
namespace FbClient
{
// Loads the library on the first call (and again after a failed one); once
// loaded it stays for the life of the process.
Firebird::IMaster& Master();
// Tries the library names in order and returns the master interface of
// the first that serves; raises EIBError naming every name tried.
Firebird::IMaster* LoadMasterFrom(const std::vector<std::string>& names);
}
