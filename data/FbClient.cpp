#include "FbClient.h"

#include "IBError.h"

#include <firebird/Interface.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{
using MasterEntry = Firebird::IMaster* (*)();

std::vector<std::string> CandidateNames()
{
    if (const char* named = std::getenv("FBCLIENT"); named && *named)
        return {named};
#ifdef _WIN32
    return {"fbclient.dll", "gds32.dll"};
#else
    return {"libfbclient.so.2", "libfbclient.so"};
#endif
}

// The library stays loaded for the life of the process: the engine it may
// host keeps threads and handles that must not outlive its code.
Firebird::IMaster* LoadMaster()
{
    std::string tried;
    for (const auto& name : CandidateNames()) {
#ifdef _WIN32
        HMODULE module = LoadLibraryA(name.c_str());
        if (!module) { tried += " " + name; continue; }
        auto entry = reinterpret_cast<MasterEntry>(GetProcAddress(module, "fb_get_master_interface"));
#else
        void* module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) { tried += " " + name; continue; }
        auto entry = reinterpret_cast<MasterEntry>(dlsym(module, "fb_get_master_interface"));
#endif
        if (!entry)
            throw EIBError("client library error: " + name + " has no fb_get_master_interface", 0);
        if (Firebird::IMaster* master = entry())
            return master;
        throw EIBError("client library error: " + name + " returned no master interface", 0);
    }
    throw EIBError("client library error: cannot load the Firebird client library (tried" + tried + ")", 0);
}
}

Firebird::IMaster& FbClient::Master()
{
    // Loading is retried on the next call after a failure, so a user who
    // installs the client library can press Ok again.
    static std::mutex guard;
    static Firebird::IMaster* master = nullptr;
    std::lock_guard lock(guard);
    if (!master)
        master = LoadMaster();
    return *master;
}
