// The window framework's contract (forms/Forms.h), one table of cases run
// against whichever backend the build has: Qt in the Linux suite, the
// Windows API under Wine. Only ContractBackend.h differs per backend: the
// session, pressing Esc, and what a user sees.
#include "ContractBackend.h"
#include "Forms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

const TFormDesign Design{"Contrato", 300, 200, {"MS Sans Serif", -11}};
const TProgressDialogTexts DialogTexts{"Progresso", "Cancelar"};

// Handles events until `done`, a heartbeat timer making sure a round ends
// now and then; the bound only keeps a broken backend from hanging the run.
void HandleEventsUntil(const std::function<bool()>& done)
{
    // The empty callback is enough: its ticks only give HandleEventsOnce something to return for,
    // so that `done` and the bound are looked at again.
    TTimer heartbeat([] {});
    heartbeat.Start(5ms);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        // A failed ASSERT returns from this helper only; the case that called it goes on to its
        // own expectations.
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the event never came";
        HandleEventsOnce();
    }
}

// Rounds of events until a timer of `interval` fired `ticks` times: enough
// for anything already due to have run.
void HandleTicks(int ticks, std::chrono::milliseconds interval = 5ms)
{
    // The ticks are counted by a timer in the same event loop as the work under test: ten at the
    // default 5 ms give that loop roughly 50 ms.
    int fired = 0;
    TTimer clock([&] { ++fired; });
    clock.Start(interval);
    HandleEventsUntil([&] { return fired >= ticks; });
}

// One row of the table: `name` becomes the end of the test's name, `run` is the body, called while
// the fixture's session exists.
struct TContractCase
{
    const char* name;
    std::function<void()> run;
};

// The case's name, not its bytes, in the test's listing.
void PrintTo(const TContractCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each item takes `i` by value, since the loop has moved on by the time it runs, and the vectors
// by reference. They have no lock: running every item on the window's thread is the very thing the
// ids check.
void PostsRunInOrderOnTheWindowThread()
{
    constexpr int Count = 200;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    std::thread poster([&] {
        for (int i = 0; i < Count; ++i)
            PostToWindowThread([&, i] {
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    HandleEventsUntil([&] { return ran.size() == Count; });
    // Joined before the assertions: a failed ASSERT returns at once, and destroying a thread still
    // joinable would end the whole test program.
    poster.join();
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(ran[i], i);
    for (const auto id : threads)
        ASSERT_EQ(id, std::this_thread::get_id());
}

// Has its own loop instead of HandleEventsUntil because the exception comes out of
// HandleEventsOnce and must be caught round by round. The failed item has to surface exactly once,
// and the item posted behind it has to run all the same.
void AThrowingWorkItemRaisesAndTheNextStillRuns()
{
    bool nextRan = false;
    int raised = 0;
    PostToWindowThread([] { throw std::runtime_error("work failed"); });
    PostToWindowThread([&] { nextRan = true; });
    TTimer heartbeat([] {});
    heartbeat.Start(5ms);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!nextRan) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the next work item never ran";
        try {
            HandleEventsOnce();
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "work failed");
            ++raised;
        }
    }
    EXPECT_EQ(raised, 1);
}

void StartOnceFiresOnce()
{
    int fired = 0;
    TTimer once([&] { ++fired; });
    once.StartOnce(1ms);
    HandleEventsUntil([&] { return fired > 0; });
    // Some 50 ms more, room for many further expiries of a 1 ms timer if it repeated.
    HandleTicks(10);
    EXPECT_EQ(fired, 1);
}

// No events are handled between Start and Stop, so `fired` can only grow in HandleTicks
// afterwards: any count there is a tick delivered after Stop.
void StopAfterExpiryDropsTheQueuedTick()
{
    int fired = 0;
    TTimer timer([&] { ++fired; });
    timer.Start(1ms);
    // The window's thread busy past the expiry: the tick waits in the queue.
    std::this_thread::sleep_for(30ms);
    timer.Stop();
    HandleTicks(10);
    EXPECT_EQ(fired, 0);
}

// The handler reads `allow` by reference, so the same form first refuses to close and then agrees.
// Each Close must ask once: one question after the refusal, two in all.
void CloseQueryFalseKeepsTheForm()
{
    TForm form(Design);
    bool allow = false;
    int asked = 0;
    form.OnCloseQuery = [&] {
        ++asked;
        return allow;
    };
    form.Show();
    HandleEventsUntil([&] { return IsOpen(form); });
    form.Close();
    // Nothing signals a refused close, so a few ticks pass to let a wrong one show.
    HandleTicks(3);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsOpen(form));
    allow = true;
    form.Close();
    HandleEventsUntil([&] { return !IsOpen(form); });
    EXPECT_EQ(asked, 2);
}

// Esc must reach the handler once and, with the handler returning true, leave the form open. The
// ticks after the first call would reveal a second delivery.
void EscapeReachesOnEscape()
{
    TForm form(Design);
    form.AddButton({"Ok", 10, 10, 75, 25}, [] {});
    int escapes = 0;
    form.OnEscape = [&] {
        ++escapes;
        return true;
    };
    form.Show();
    HandleEventsUntil([&] { return IsOpen(form); });
    PressEscape(form);
    HandleEventsUntil([&] { return escapes > 0; });
    HandleTicks(3);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(IsOpen(form));
    form.OnCloseQuery = [] { return true; };
}

// The first Esc cancels and disables the button; a second one before Restart must not count, so
// `cancels` stays at 1. Restart enables the button again and the next Esc makes it 2. `cancels` is
// declared before the dialog and so outlives the callback that refers to it.
void DialogEscapeCancelsOnceAndRestartEnablesIt()
{
    TForm form(Design);
    form.Show();
    int cancels = 0;
    TProgressDialog dialog(form, DialogTexts, [&] { ++cancels; });
    dialog.Update("Trabalhando", 10);
    dialog.Popup();
    HandleTicks(2);
    ASSERT_TRUE(CancelEnabled(dialog));
    PressEscape(dialog);
    HandleEventsUntil([&] { return cancels > 0; });
    PressEscape(dialog);
    HandleTicks(3);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(CancelEnabled(dialog));
    dialog.Restart();
    EXPECT_TRUE(CancelEnabled(dialog));
    PressEscape(dialog);
    HandleEventsUntil([&] { return cancels > 1; });
    EXPECT_EQ(cancels, 2);
    dialog.Dismiss();
}

// GoogleTest builds a new fixture for each case, so the session exists before the case's first
// form, timer or post and goes after its locals.
class FrameworkContract : public testing::TestWithParam<TContractCase>
{
protected:
    TContractSession session;
};

TEST_P(FrameworkContract, Holds)
{
    GetParam().run();
}

// A case runs only if it is listed here. The name is written beside the function because the
// generator below makes it part of the test's name, which must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameworkContract,
    testing::Values(TContractCase{"PostsRunInOrderOnTheWindowThread", PostsRunInOrderOnTheWindowThread},
                    TContractCase{"AThrowingWorkItemRaisesAndTheNextStillRuns", AThrowingWorkItemRaisesAndTheNextStillRuns},
                    TContractCase{"StartOnceFiresOnce", StartOnceFiresOnce},
                    TContractCase{"StopAfterExpiryDropsTheQueuedTick", StopAfterExpiryDropsTheQueuedTick},
                    TContractCase{"CloseQueryFalseKeepsTheForm", CloseQueryFalseKeepsTheForm},
                    TContractCase{"EscapeReachesOnEscape", EscapeReachesOnEscape},
                    TContractCase{"DialogEscapeCancelsOnceAndRestartEnablesIt",
                                  DialogEscapeCancelsOnceAndRestartEnablesIt}),
    [](const testing::TestParamInfo<TContractCase>& info) { return std::string(info.param.name); });
}
