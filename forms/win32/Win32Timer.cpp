#include "Win32Forms.h"

#include "Win32EventLoop.h"

TTimer::TTimer(std::function<void()> onTimer)
    : loop_(TEventLoop::Current()), onTimer_(std::move(onTimer)), id_(loop_.AddTimer(*this))
{
}

TTimer::~TTimer()
{
    loop_.RemoveTimer(id_);
}

void TTimer::Start(std::chrono::milliseconds interval)
{
    Arm(interval, false);
}

void TTimer::StartOnce(std::chrono::milliseconds delay)
{
    Arm(delay, true);
}

void TTimer::Arm(std::chrono::milliseconds interval, bool once)
{
    // Started again, a running timer counts from now.
    loop_.SetTimer(id_, static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(interval.count(), 0)));
    once_ = once;
    running_ = true;
}

void TTimer::Stop()
{
    loop_.KillTimer(id_);
    running_ = false;
}

void TTimer::Fire()
{
    // A WM_TIMER already queued when the timer stopped is not a tick.
    if (!running_)
        return;
    if (once_)
        Stop();
    onTimer_();
}
