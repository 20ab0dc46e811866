#include "EndRequests.h"

#include "Forms.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

struct TEndRequestsRegistration
{
    std::function<void(int signal)> onRequest;
    // Cleared when the object goes, on the window's thread, which is also
    // where a posted request reads it: a request that comes later is dropped.
    std::atomic<bool> alive{true};
};

namespace
{
// How long the handler keeps the system from ending the process after the
// console closed, logoff or shutdown: the program ends itself once it has
// committed, which the press's own limits keep under two seconds. The
// system does not wait this long anyway (some five seconds for a closed
// console), which is the most the program can have.
constexpr std::chrono::seconds EndingWait(10);

std::mutex RegisteredGuard;
std::shared_ptr<TEndRequestsRegistration> Registered; // the living object's, if any

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        signal = SIGINT;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    std::shared_ptr<TEndRequestsRegistration> registration;
    {
        std::lock_guard lock(RegisteredGuard);
        registration = Registered;
    }
    // Gone: the program is ending already; the system's handling applies.
    if (!registration)
        return FALSE;
    try {
        PostToWindowThread([registration, signal] {
            if (registration->alive.load())
                registration->onRequest(signal);
        });
    } catch (...) {
        return FALSE; // nothing may leave the system's thread; its handling applies
    }
    // Returning from these lets the system end the process at once.
    if (signal == SIGTERM)
        std::this_thread::sleep_for(EndingWait);
    return TRUE;
}
}

// The console's events are not signals: nothing to block.
void TEndRequests::BlockInEveryThread() {}

TEndRequests::TEndRequests(std::function<void(int signal)> onRequest)
    : registration_(std::make_shared<TEndRequestsRegistration>())
{
    registration_->onRequest = std::move(onRequest);
    {
        std::lock_guard lock(RegisteredGuard);
        Registered = registration_;
    }
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        const DWORD error = GetLastError();
        std::lock_guard lock(RegisteredGuard);
        Registered.reset();
        throw std::system_error(static_cast<int>(error), std::system_category(), "SetConsoleCtrlHandler");
    }
}

TEndRequests::~TEndRequests()
{
    registration_->alive.store(false);
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    std::lock_guard lock(RegisteredGuard);
    if (Registered == registration_)
        Registered.reset();
}
