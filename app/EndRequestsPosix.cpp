/*
 * Carries SIGTERM and SIGINT from a waiting thread into the event loop. Wait takes a signal with
 * sigwait and writes its number as one byte to sockets_[1]; the notifier on sockets_[0] then runs
 * Drain, which calls onRequest_.
 */
#include "EndRequests.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
sigset_t EndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}
}

void TEndRequests::BlockInEveryThread()
{
    const sigset_t set = EndSignals();
    if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr))
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
}

TEndRequests::TEndRequests(std::function<void(int signal)> onRequest) : onRequest_(std::move(onRequest))
{
    BlockInEveryThread(); // in case main did not; the waiter needs them blocked
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
    // Started last: Wait uses sockets_, and the new thread inherits the signal mask blocked above.
    waiter_ = std::thread([this] { Wait(); });
}

TEndRequests::~TEndRequests()
{
    // Wakes the waiter with a signal aimed at it alone.
    std::atomic_ref(stopping_).store(true);
    // stopping_ is set before this, so the woken waiter returns instead of writing a byte. The
    // join then has to precede the closes, as Wait may still be using sockets_[1].
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
    delete notifier_;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void TEndRequests::Wait()
{
    const sigset_t set = EndSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || std::atomic_ref(stopping_).load())
            return;
        const auto byte = static_cast<char>(signal);
        // A full socket already holds a request: nothing is lost by dropping this one.
        [[maybe_unused]] const auto written = ::write(sockets_[1], &byte, 1);
    }
}

// Empties the socket, then reports only the first byte: SIGINT and then SIGTERM, both waiting,
// give one call with SIGINT. The sockets do not block, so read fails once nothing is left and the
// loop ends.
void TEndRequests::Drain()
{
    char bytes[64];
    int signal = 0;
    for (ssize_t got; (got = ::read(sockets_[0], bytes, sizeof bytes)) > 0;) {
        if (signal == 0)
            signal = bytes[0];
    }
    if (signal != 0)
        onRequest_(signal);
}
