#include "BackgroundPress.h"

#include "client/IBError.h"
#include "PressProgress.h"
#include "UserTexts.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;

constexpr auto DialogDelay = 500ms;
constexpr auto RefreshInterval = 100ms;
constexpr auto CancelGrace = 100ms; // time the work gets to reach its next row
// A cancel the database has not answered by then, plus two of the link's
// round trips (the request under way, then the ending's commit) and the time
// the link needs to move a large transfer the answer may be queued behind,
// never will be: the link is frozen or the server stopped. On a near link
// short enough that an end request (logout, shutdown) still ends the
// program within two seconds.
constexpr auto AbandonAfter = 1500ms;
}

EConnectionAbandoned::EConnectionAbandoned() : std::runtime_error(ConnectionAbandonedText())
{
}

TBackgroundPress::TBackgroundPress(TForm& window, TButton& okButton, TPressProbe probe,
                                   std::function<TPressOutcome()> cancelled, std::function<void()> programEnds)
    : window_(window), okButton_(okButton), probe_(std::move(probe)), cancelled_(std::move(cancelled)),
      programEnds_(std::move(programEnds))
{
}

TPressOutcome TBackgroundPress::Run(const std::function<TPressOutcome()>& work)
{
    if (running_)
        return {};
    std::optional<TPressOutcome> outcome;
    std::exception_ptr failure;
    {
        // Whatever ends the press, a failure to start it included, the
        // window is itself again.
        struct TEndPress
        {
            TBackgroundPress& press;
            ~TEndPress() { press.EndPress(); }
        } endPress{*this};
        BeginPress();
        TProgressDialog& dialog = Dialog();

        bool dialogShown = false;
        TTimer showDialog([&] {
            ShowProgress(dialog);
            dialog.Popup();
            dialogShown = true;
        });
        TTimer refresh([&] { Tick(dialog, dialogShown); });
        showDialog.StartOnce(DialogDelay);
        refresh.Start(RefreshInterval);

        // Set on the window's thread by the work's last post: the loop below
        // ends on that very event, never on an earlier one that happened to
        // see the work done, so whatever the window's thread was handed
        // before it is handled inside the press.
        bool finished = false;
        {
            // Joined when this block ends, whatever way it ends.
            std::jthread worker([&] {
                try {
                    outcome = Work(work);
                } catch (...) {
                    failure = std::current_exception();
                }
                PostToWindowThread([&finished] { finished = true; });
            });
            // Its own loop: once the application is told to end, the
            // framework's nested loops return at once, and this one must not.
            while (!finished)
                HandleEventsOnce();
        }

        refresh.Stop();
        showDialog.Stop();
        // The dialog goes (EndPress) before the user is told anything, having
        // shown the true totals.
        ShowProgress(dialog);
    }
    if (closeRequested_) {
        window_.Close();
        programEnds_();
    }
    if (failure && abandoned_)
        throw EConnectionAbandoned();
    if (failure)
        std::rethrow_exception(failure);
    return *outcome;
}

void TBackgroundPress::BeginPress()
{
    running_ = true;
    closeRequested_ = false;
    cancelRequested_ = false;
    abandoned_ = false;
    ending_ = false;
    cancelsSent_ = false;
    const TPressReading atStart = Read();
    writtenAtStart_ = atStart.rowsWritten;
    watch_ = TProgressWatch(atStart, TClock::now());

    window_.SetBusy(true);
    okButton_.SetEnabled(false);
    // A close of the window is kept for the press's end; it and Esc cancel.
    window_.OnCloseQuery = [this] {
        closeRequested_ = true;
        Cancel();
        return false;
    };
    window_.OnEscape = [this] {
        Cancel();
        return true;
    };
}

void TBackgroundPress::EndPress()
{
    if (dialog_)
        dialog_->Dismiss();
    window_.OnCloseQuery = nullptr;
    window_.OnEscape = nullptr;
    window_.SetBusy(false);
    okButton_.SetEnabled(true);
    running_ = false;
}

TProgressDialog& TBackgroundPress::Dialog()
{
    if (!dialog_)
        dialog_ = std::make_unique<TProgressDialog>(
            window_, TProgressDialogTexts{.caption = ProgressDialogCaption(), .cancelButton = CancelButtonText()},
            [this] { Cancel(); });
    dialog_->Restart();
    return *dialog_;
}

void TBackgroundPress::ShowProgress(TProgressDialog& dialog)
{
    const TPressProgress progress = watch_.Observe(Read(), TClock::now());
    dialog.Update(ProgressLines(progress), ProgressPercent(progress));
}

TPressOutcome TBackgroundPress::Work(const std::function<TPressOutcome()>& work)
{
    try {
        TPressOutcome outcome = work();
        StopCancelling();
        return outcome;
    } catch (const std::exception& error) {
        // Only the user's cancel ends a press as cancelled: a cancel from
        // elsewhere (an administrator, a server's time-out) is a failure
        // like any other, and so is whatever follows an abandoned connection.
        if (!cancelRequested_ || abandoned_ || !IsCancellation(error))
            throw;
    }
    StopCancelling();
    return cancelled_();
}

void TBackgroundPress::StopCancelling()
{
    std::lock_guard lock(endingGuard_);
    ending_ = true;
    // A cancel that reached the engine as the last call ended would
    // otherwise fail the next one: the ending's commit, or the next press.
    if (cancelsSent_)
        probe_.clearPendingCancel();
}

void TBackgroundPress::Cancel()
{
    if (!running_ || cancelRequested_)
        return;
    cancelledAt_ = TClock::now();
    cancelRequested_ = true;
}

void TBackgroundPress::CheckCancelled() const
{
    if (cancelRequested_)
        throw EIBError::Cancelled();
}

std::uint64_t TBackgroundPress::RowsWritten() const
{
    return probe_.rowsWritten() - writtenAtStart_;
}

TPressReading TBackgroundPress::Read() const
{
    TPressReading reading{.connectingTo = probe_.connectingTo(), .rowsRead = probe_.rowsRead()};
    reading.rowsToWalk = probe_.rowsToWalk();
    reading.rowsWalked = probe_.rowsWalked();
    reading.rowsWaiting = probe_.rowsWaiting();
    reading.rowsWritten = probe_.rowsWritten();
    reading.roundTrip = probe_.roundTrip();
    return reading;
}

void TBackgroundPress::Tick(TProgressDialog& dialog, bool dialogShown)
{
    if (dialogShown)
        ShowProgress(dialog);
    else
        watch_.Observe(Read(), TClock::now()); // keeps the watch on moving rows
    if (!cancelRequested_)
        return;
    const auto now = TClock::now();
    std::lock_guard lock(endingGuard_);
    if (!ending_ && now - cancelledAt_ >= CancelGrace) {
        probe_.cancelDatabase();
        cancelsSent_ = true;
    }
    // Rows that still move are the database answering; a commit or a write
    // that hangs after the cancel is not.
    if (!abandoned_ && now - std::max(cancelledAt_, watch_.LastMove()) >=
                           AbandonAfter + 2 * probe_.roundTrip() + probe_.linkBacklog()) {
        abandoned_ = true;
        probe_.abandonConnection();
    }
}
