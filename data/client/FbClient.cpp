#include "client/FbClient.h"

#include "client/IBError.h"
#include "UserTexts.h"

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

#ifdef _WIN32
using TModule = HMODULE;
TModule OpenModule(const std::string& name) { return LoadLibraryA(name.c_str()); }
MasterEntry EntryOf(TModule module)
{
    return reinterpret_cast<MasterEntry>(GetProcAddress(module, "fb_get_master_interface"));
}
void CloseModule(TModule module) { FreeLibrary(module); }
#else
using TModule = void*;
TModule OpenModule(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }
MasterEntry EntryOf(TModule module)
{
    return reinterpret_cast<MasterEntry>(dlsym(module, "fb_get_master_interface"));
}
void CloseModule(TModule module) { dlclose(module); }
#endif
}

// The library that serves stays loaded for the life of the process: the
// engine it may host keeps threads and handles that must not outlive its
// code. One that does not serve is closed again and the next name tried.
Firebird::IMaster* FbClient::LoadMasterFrom(const std::vector<std::string>& names)
{
    std::string tried;
    for (const auto& name : names) {
        std::string triedName = name;
        if (const TModule module = OpenModule(name)) {
            const MasterEntry entry = EntryOf(module);
            if (!entry) {
                triedName = WithoutMasterEntryPointDetail(name);
            } else if (Firebird::IMaster* master = entry()) {
                return master;
            } else {
                triedName = WithoutMasterInterfaceDetail(name);
            }
            CloseModule(module);
        }
        tried += (tried.empty() ? "" : ", ") + triedName;
    }
    throw EIBError(ClientLibraryNotLoadedText(tried), 0);
}

Firebird::IMaster& FbClient::Master()
{
    // Loading is retried on the next call after a failure, so a user who
    // installs the client library can press Ok again.
    static std::mutex guard;
    static Firebird::IMaster* master = nullptr;
    std::lock_guard lock(guard);
    if (!master)
        master = LoadMasterFrom(CandidateNames());
    return *master;
}
