/*
 * Starts a program, waits for it within a time limit and gives back its exit status. Both handles
 * from the start are owned by THandle, so they are closed on return and on throw alike.
 */
#include "ProcessRun.h"

#include "Utf8.h"

#include <windows.h>

#include <stdexcept>

namespace {

// A kernel handle, closed when done.
class THandle
{
public:
    explicit THandle(HANDLE handle) : handle_(handle) {}
    ~THandle()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

unsigned long RunAndWait(const std::wstring& program, const std::wstring& arguments, std::chrono::milliseconds bound)
{
    // Only the program's path gets quotes, so that its spaces do not split it. This is a local,
    // writable string because CreateProcessW may change the buffer it is given.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        throw std::runtime_error("cannot start " + ToUtf8(program) + " (error " + std::to_string(GetLastError()) + ")");
    const THandle process(started.hProcess);
    const THandle thread(started.hThread);
    if (WaitForSingleObject(process.Get(), static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) {
        // An overdue program is ended rather than left running; the caller sees the exception, not
        // this status.
        TerminateProcess(process.Get(), 1);
        throw std::runtime_error(ToUtf8(program) + " did not end within " + std::to_string(bound.count()) + " ms");
    }
    DWORD status = 0;
    GetExitCodeProcess(process.Get(), &status);
    return status;
}
