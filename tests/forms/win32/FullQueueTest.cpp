// Windows only: a post whose wake the system refuses (a thread's message
// queue holds 10,000 posted messages at most) must neither throw nor be
// lost. Wine's queues have no such quota, so there the case is skipped.
#include "ContractBackend.h"
#include "Forms.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using namespace std::chrono_literals;

// The session's own message-only window, which posted work wakes.
HWND SessionWindow()
{
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, L"TEventLoopWindow", nullptr))) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            return window;
    }
    return nullptr;
}

TEST(FullMessageQueue, APostWhoseWakeIsRefusedNeitherThrowsNorIsLost)
{
    TContractSession session;
    const HWND window = SessionWindow();
    ASSERT_TRUE(window);
    constexpr int Enough = 20000;
    int filled = 0;
    while (filled < Enough && PostMessageW(window, WM_NULL, 0, 0))
        ++filled;
    if (filled == Enough)
        GTEST_SKIP() << "this system's message queues have no quota (Wine): a refused wake cannot be caused";

    bool ran = false;
    EXPECT_NO_THROW(PostToWindowThread([&] { ran = true; }));
    TTimer heartbeat([] {});
    heartbeat.Start(5ms);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!ran) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the work whose wake was refused never ran";
        HandleEventsOnce();
    }
}
}
