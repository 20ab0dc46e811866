#include "client/FbClient.h"

#include "client/IBError.h"
#include "UserTexts.h"

#include <firebird/Interface.h>

#include <algorithm>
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
TModule OpenModule(const std::string& name)
{
    // A name from the environment comes in the ANSI code page.
    std::wstring wide(name.size(), L'\0');
    const int size = static_cast<int>(name.size());
    wide.resize(static_cast<std::size_t>(std::max(MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), size), 0)));
    if (wide.find_first_of(L"\\/") == std::wstring::npos) {
        // A bare name: the program's folder and the system's only, never the
        // current folder (the shop's, where a stray DLL could lie) nor PATH.
        return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    // A path: the client's own DLLs are found beside it, which the flag
    // takes from a full path only.
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    if (length == 0 || length >= std::size(full))
        return nullptr;
    return LoadLibraryExW(full, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}
MasterEntry EntryOf(TModule module)
{
    // Through the generic function type, which a cast may reach from any.
    return reinterpret_cast<MasterEntry>(reinterpret_cast<void (*)()>(GetProcAddress(module, "fb_get_master_interface")));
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

// Closes a library that did not serve; Keep() leaves the one that did.
class TLoadedModule
{
public:
    explicit TLoadedModule(TModule module) : module_(module) {}
    ~TLoadedModule()
    {
        if (module_)
            CloseModule(module_);
    }
    TLoadedModule(const TLoadedModule&) = delete;
    TLoadedModule& operator=(const TLoadedModule&) = delete;

    explicit operator bool() const { return module_ != nullptr; }
    TModule Get() const { return module_; }
    void Keep() { module_ = nullptr; }

private:
    TModule module_;
};
}

// The library that serves stays loaded for the life of the process: the
// engine it may host keeps threads and handles that must not outlive its
// code. One that does not serve is closed again and the next name tried.
Firebird::IMaster* FbClient::LoadMasterFrom(const std::vector<std::string>& names)
{
    std::string tried;
    for (const auto& name : names) {
        std::string triedName = name;
        if (TLoadedModule module(OpenModule(name)); module) {
            const MasterEntry entry = EntryOf(module.Get());
            if (!entry) {
                triedName = WithoutMasterEntryPointDetail(name);
            } else if (Firebird::IMaster* master = entry()) {
                module.Keep();
                return master;
            } else {
                triedName = WithoutMasterInterfaceDetail(name);
            }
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
