#pragma once

#include <functional>

// Widgets live on the window's thread only. A call made from another thread
// runs there, in that thread's event loop, and the caller waits for it to
// return (its exception, if any, is raised in the caller); a call made on
// the window's thread runs at once.
void RunOnWindowThread(const std::function<void()>& call);

// While it lives, every call that another thread hands to the window's
// thread runs `before` first, on that thread. The press uses it to close
// its progress dialog before a message box.
class TBeforeWindowCalls
{
public:
    explicit TBeforeWindowCalls(std::function<void()> before);
    ~TBeforeWindowCalls();
    TBeforeWindowCalls(const TBeforeWindowCalls&) = delete;
    TBeforeWindowCalls& operator=(const TBeforeWindowCalls&) = delete;

private:
    std::function<void()> previous_;
};
