#include "Win32EventLoop.h"

#include "Win32Error.h"
#include "Win32Forms.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace
{
// The message that tells the session's window work was posted.
constexpr UINT PostedWorkMessage = WM_APP + 1;
std::atomic<TEventLoop*> currentLoop = nullptr;
}

TEventLoop::TEventLoop(TSessionKind kind)
    : kind_(kind), thread_(GetCurrentThreadId()), windowClass_(L"TEventLoopWindow", &TEventLoop::Procedure)
{
    window_.reset(CreateWindowExW(0, windowClass_.Name(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    if (!window_)
        ThrowLastError("CreateWindowExW (the session's window)");
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    TEventLoop* none = nullptr;
    if (!currentLoop.compare_exchange_strong(none, this))
        throw std::logic_error("a framework session is already running");
}

TEventLoop::~TEventLoop()
{
    currentLoop = nullptr;
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

TEventLoop& TEventLoop::Current()
{
    TEventLoop* loop = currentLoop;
    if (!loop)
        throw std::logic_error("no framework session");
    return *loop;
}

TEventLoop* TEventLoop::Running() noexcept
{
    return currentLoop;
}

void TEventLoop::Post(std::function<void()> work)
{
    bool wake = false;
    {
        std::lock_guard lock(postedGuard_);
        // One message stands for the whole queue: it is run to the end. A
        // wake that could not be posted is tried again here.
        wake = posted_.empty() || wakeLost_;
        posted_.push_back(std::move(work));
        if (wake)
            wakeLost_ = false;
    }
    if (wake)
        Wake();
}

void TEventLoop::Wake()
{
    // Never throws: the caller may be any thread, outside any handler. A
    // full message queue is remembered, and the next Post or HandleEvents
    // makes up for it.
    if (!PostMessageW(window_.get(), PostedWorkMessage, 0, 0)) {
        std::lock_guard lock(postedGuard_);
        wakeLost_ = true;
    }
}

bool TEventLoop::TakeLostWake()
{
    std::lock_guard lock(postedGuard_);
    return std::exchange(wakeLost_, false);
}

void TEventLoop::RunPostedWork()
{
    // One at a time: work that handles events itself sees what was posted
    // after it still run in order.
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(postedGuard_);
            if (posted_.empty())
                return;
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        try {
            work();
        } catch (...) {
            // What is still queued has no message of its own any more.
            bool rest = false;
            {
                std::lock_guard lock(postedGuard_);
                rest = !posted_.empty();
            }
            if (rest)
                Wake();
            throw;
        }
    }
}

void TEventLoop::HandleEvents(DWORD timeout)
{
    if (GetCurrentThreadId() != thread_)
        throw std::logic_error("events are handled on the window's thread only");
    // Work whose wake was lost runs in this round, without waiting.
    if (TakeLostWake()) {
        RunPostedWork();
        timeout = 0;
    }
    // Returns at once when something is queued already, sent messages too.
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Kept for Run(), whichever loop met it.
            Quit(static_cast<int>(message.wParam));
            continue;
        }
        if (Intercepted(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        RaiseKept();
    }
    RaiseKept();
}

bool TEventLoop::Intercepted(MSG& message)
{
    // Copies: what a key does may destroy a dialog or close a form.
    const std::vector<HWND> dialogs = dialogs_;
    for (const HWND dialog : dialogs) {
        if (IsDialogMessageW(dialog, &message)) {
            RaiseKept();
            return true;
        }
    }
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && message.wParam == VK_ESCAPE) {
        const std::vector<TForm*> forms = forms_;
        for (TForm* form : forms) {
            if (form->TakeEscape(message.hwnd))
                return true;
        }
    }
    return false;
}

int TEventLoop::Run()
{
    while (!quit_)
        HandleEvents(INFINITE);
    quit_ = false;
    return exitCode_.exchange(0);
}

void TEventLoop::Quit(int exitCode)
{
    // The first request's code: a window closing on the way out keeps it.
    if (quit_)
        return;
    exitCode_ = exitCode;
    quit_ = true;
    // Wakes a Run() waiting for messages, if called from elsewhere.
    PostMessageW(window_.get(), WM_NULL, 0, 0);
}

void TEventLoop::AddForm(TForm& form)
{
    forms_.push_back(&form);
}

void TEventLoop::RemoveForm(TForm& form)
{
    std::erase(forms_, &form);
}

void TEventLoop::AddDialog(HWND dialog)
{
    dialogs_.push_back(dialog);
}

void TEventLoop::RemoveDialog(HWND dialog)
{
    std::erase(dialogs_, dialog);
}

std::uintptr_t TEventLoop::AddTimer(TTimer& timer)
{
    const std::uintptr_t id = nextTimerId_++;
    timers_.emplace(id, &timer);
    return id;
}

void TEventLoop::RemoveTimer(std::uintptr_t id)
{
    KillTimer(id);
    timers_.erase(id);
}

void TEventLoop::SetTimer(std::uintptr_t id, unsigned milliseconds)
{
    if (!::SetTimer(window_.get(), id, std::max<UINT>(milliseconds, USER_TIMER_MINIMUM), nullptr))
        ThrowLastError("SetTimer");
}

void TEventLoop::KillTimer(std::uintptr_t id)
{
    ::KillTimer(window_.get(), id);
}

void TEventLoop::RaiseKept()
{
    if (kept_)
        std::rethrow_exception(std::exchange(kept_, nullptr));
}

LRESULT CALLBACK TEventLoop::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* loop = reinterpret_cast<TEventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!loop)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case PostedWorkMessage:
        return loop->Guarded([&] {
            loop->RunPostedWork();
            return LRESULT(0);
        });
    case WM_TIMER:
        return loop->Guarded([&] {
            if (const auto timer = loop->timers_.find(wParam); timer != loop->timers_.end())
                timer->second->Fire();
            return LRESULT(0);
        });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
