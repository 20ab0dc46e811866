#pragma once

#include "FormDesign.h"
#include "Win32Api.h"
#include "Win32Handles.h"
#include "Win32WindowClass.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class TForm;
class TTimer;

// The session's side of the event loop: a message-only window that receives
// the work posted from other threads and the timers, the forms and modeless
// dialogs whose keys the loop looks at before dispatching them, and a
// failure a window procedure caught, raised again once the loop has control.
class TEventLoop
{
public:
    explicit TEventLoop(TSessionKind kind);
    ~TEventLoop();
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    // std::logic_error without a session.
    static TEventLoop& Current();
    // Null without a session.
    static TEventLoop* Running() noexcept;

    bool ShowsWindows() const { return kind_ == TSessionKind::Window; }

    // Any thread; never throws (a lost wake is made up for later).
    void Post(std::function<void()> work);
    // Waits up to `timeout` ms for a message, then handles every one queued.
    void HandleEvents(DWORD timeout);
    int Run();
    // Run() returns once back in it.
    void Quit(int exitCode);

    void AddForm(TForm& form);
    void RemoveForm(TForm& form);
    const std::vector<TForm*>& Forms() const { return forms_; }
    void AddDialog(HWND dialog);
    void RemoveDialog(HWND dialog);

    std::uintptr_t AddTimer(TTimer& timer);
    void RemoveTimer(std::uintptr_t id);
    void SetTimer(std::uintptr_t id, unsigned milliseconds);
    void KillTimer(std::uintptr_t id);

    // For window procedures: a failure must not cross the system's frames.
    template <typename TBody>
    LRESULT Guarded(TBody&& body, LRESULT failed = 0) noexcept
    {
        try {
            return body();
        } catch (...) {
            if (!kept_)
                kept_ = std::current_exception();
            return failed;
        }
    }
    void RaiseKept();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPostedWork();
    // Posts the message that runs the queue; remembers when it could not.
    void Wake();
    bool TakeLostWake();
    // Keys the loop takes before dispatch: a modeless dialog's navigation,
    // Esc in a form.
    bool Intercepted(MSG& message);

    TSessionKind kind_;
    DWORD thread_;
    TWindowClass windowClass_;
    std::mutex postedGuard_;
    std::deque<std::function<void()>> posted_;
    bool wakeLost_ = false; // under postedGuard_
    std::atomic<bool> quit_ = false;
    std::atomic<int> exitCode_ = 0;
    std::vector<TForm*> forms_;
    std::vector<HWND> dialogs_;
    std::unordered_map<std::uintptr_t, TTimer*> timers_;
    std::uintptr_t nextTimerId_ = 1;
    std::exception_ptr kept_;
    TWindowOwner window_; // last: destroyed first
};
