/*
 * Carries calls to the application's thread through a blocking queued invocation, running first a
 * hook that scoped objects install and put back.
 */
#include "WindowThread.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace
{
// Read and written on the window's thread only.
std::function<void()> beforeCalls;
}

void RunOnWindowThread(const std::function<void()>& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock; without an application there is
    // nothing to queue on.
    if (!application || QThread::currentThread() == application->thread()) {
        call();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        application,
        [&] {
            // An exception must not escape into Qt's event loop; one from the hook also skips the
            // call.
            try {
                if (beforeCalls)
                    beforeCalls();
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

TBeforeWindowCalls::TBeforeWindowCalls(std::function<void()> before)
    : previous_(std::exchange(beforeCalls, std::move(before)))
{
}

TBeforeWindowCalls::~TBeforeWindowCalls()
{
    // Nested objects must end in reverse order, or an outdated hook comes back.
    beforeCalls = std::move(previous_);
}
