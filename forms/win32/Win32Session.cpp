#include "Forms.h"

#include "Win32Api.h"
#include "Win32Dpi.h"
#include "Win32Error.h"
#include "Win32EventLoop.h"
#include "Win32Text.h"

namespace
{
std::unique_ptr<TEventLoop> StartSession(TSessionKind kind)
{
    // Before the first window: awareness is fixed once one exists.
    MakeProcessDpiAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&controls))
        ThrowLastError("InitCommonControlsEx");
    return std::make_unique<TEventLoop>(kind);
}
}

TFrameworkSession::TFrameworkSession(int& /*argc*/, char** /*argv*/, TSessionKind kind)
    : loop_(StartSession(kind))
{
}

TFrameworkSession::~TFrameworkSession() = default;

int TFrameworkSession::Run()
{
    return loop_->Run();
}

std::string TFrameworkSession::ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            ThrowLastError("GetModuleFileNameW");
        if (length < path.size()) {
            path.resize(length);
            return Windows1252FromWide(path);
        }
        // Cut short: a longer path than the buffer.
        path.resize(path.size() * 2);
    }
}

void PostToWindowThread(std::function<void()> work) noexcept
{
    // Work posted once the session is over has no thread left to run on.
    if (TEventLoop* loop = TEventLoop::Running())
        loop->Post(std::move(work));
}

void HandleEventsOnce()
{
    TEventLoop::Current().HandleEvents(INFINITE);
}

void QuitEventLoop()
{
    TEventLoop::Current().Quit(0);
}
