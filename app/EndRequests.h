#pragma once

#include <functional>

#if defined(_WIN32)
#include <memory>
struct TEndRequestsRegistration;
#else
#include <QObject>
#include <QSocketNotifier>

#include <thread>
#endif

// Requests from outside to end the program (SIGTERM, SIGINT: logout,
// shutdown, Ctrl+C) turned into an event of the Qt event loop.
//
// The signals are blocked in every thread and taken by one thread that
// waits for them and writes a byte to a socket pair, whose other end a
// notifier watches. No signal handler runs at all, so the handlers the
// Firebird client installs on its first attachment (which would shut the
// connection down and lose the running transaction) never run either. The
// request reaches `onRequest` on the thread that made this object, through
// its event loop, which a running press keeps going: the program's answer
// is to cancel the press, commit and close, as closing the window does.
//
// On Windows the console's events take the signals' place (Ctrl+C and
// Ctrl+Break as SIGINT; the console closed, logoff and shutdown as SIGTERM),
// from a handler the system calls on a thread of its own, which hands them
// to the window's thread. Nothing is blocked there.
class TEndRequests
#if !defined(_WIN32)
    : public QObject
#endif
{
public:
    // Blocks the signals in the calling thread and so in every thread it
    // starts later: call it first in main, before Qt starts any thread.
    static void BlockInEveryThread();

    // `onRequest` gets the signal that asked, SIGTERM or SIGINT. Made and
    // destroyed on the window's thread.
    explicit TEndRequests(std::function<void(int signal)> onRequest);
    ~TEndRequests();
    TEndRequests(const TEndRequests&) = delete;
    TEndRequests& operator=(const TEndRequests&) = delete;

private:
#if defined(_WIN32)
    std::shared_ptr<TEndRequestsRegistration> registration_; // shared with the console handler
#else
    void Wait();
    void Drain();

    int sockets_[2] = {-1, -1};
    std::function<void(int signal)> onRequest_;
    QSocketNotifier* notifier_ = nullptr; // owned as a child
    bool stopping_ = false;               // read by the waiting thread after its wake-up
    std::thread waiter_;
#endif
};
