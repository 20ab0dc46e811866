#pragma once

#include "Forms.h"
#include "PressOutcome.h"
#include "PressProgress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// What the press's data components tell the window's thread while another
// thread works them. Every one but clearPendingCancel must be safe to call
// from the window's thread at any moment of the press.
struct TPressProbe
{
    std::function<std::string()> connectingTo; // empty when no attach is under way
    std::function<std::uint64_t()> rowsRead;
    std::function<std::uint64_t()> rowsWritten;
    // The products this press walks, once counted, those it has walked, and
    // the rows changed that still wait to be written.
    std::function<std::optional<std::uint64_t>()> rowsToWalk;
    std::function<std::uint64_t()> rowsWalked;
    std::function<std::uint64_t()> rowsWaiting;
    // The connection's round trip as measured so far in this press; zero
    // while not known.
    std::function<std::chrono::steady_clock::duration()> roundTrip;
    // How long the link may need to move a large transfer already under
    // way, at the pace measured so far in this press; zero while not known.
    std::function<std::chrono::steady_clock::duration()> linkBacklog;
    std::function<void()> cancelDatabase;    // cancels the running database operation
    std::function<void()> abandonConnection; // cuts the connection from this side
    std::function<void()> clearPendingCancel; // the worker's: forgets a cancel its last call did not take
};

// Runs the work of a press of Ok on a thread of its own, so the window keeps
// repainting and answering: meanwhile Ok is disabled, the window shows a
// wait cursor, and after half a second a progress dialog appears over it.
// The work returns how the press ended, and the window's thread tells the
// user once the work is over; nothing the worker does reaches a widget. The
// data components belong to the worker for the whole press and to the
// window's thread before and after it.
//
// Run() pumps the window's events until the work ends. What runs meanwhile:
// painting, the dialog's timers, Cancelar and Esc (which cancel), a close of
// the window (which cancels and closes it once the press is over), and the
// program's end requests, which close the window.
class TBackgroundPress
{
public:
    // `cancelled` ends a press stopped by the user's cancel, on the worker.
    // `programEnds` runs on the window's thread when the window was closed
    // during the press, once the press is over and the window closed: the
    // program ends, and no message box may keep it waiting.
    TBackgroundPress(TForm& window, TButton& okButton, TPressProbe probe, std::function<TPressOutcome()> cancelled,
                     std::function<void()> programEnds);

    // Returns how the press ended once the work is over. A cancellation the
    // user asked for ends the press with `cancelled` instead; any other
    // failure is raised again here, on the window's thread. A connection
    // abandoned because the database did not answer a cancel fails with
    // EConnectionAbandoned. Whatever happens, Ok, the cursor and the
    // window's events are as before the press. A press asked to run while
    // one runs does nothing.
    TPressOutcome Run(const std::function<TPressOutcome()>& work);

    // The window's thread: Cancelar, Esc, closing the window. The work
    // stops at its next CheckCancelled(); when it has not got there shortly
    // (a write waiting for a locked row, a server that does not answer, an
    // attach), the running database operation is cancelled, again and again
    // until the work ends; and when the database does not answer at all,
    // the connection is abandoned. What "at all" means grows with the
    // connection's round trip and with the time it needs to move what it
    // may still carry: a slow or thin link that answers is waited for.
    void Cancel();
    // The worker, between rows: raises EIBError::Cancelled() once asked to.
    void CheckCancelled() const;
    // Rows written since this press started.
    std::uint64_t RowsWritten() const;

private:
    using TClock = std::chrono::steady_clock;

    void BeginPress();
    void EndPress();
    TPressOutcome Work(const std::function<TPressOutcome()>& work);
    // The worker, once its work is over: no cancel reaches the database any
    // more, and one its last call did not take is forgotten.
    void StopCancelling();
    // The probe read now; rows walked before rows waiting, before rows
    // written (see TProgressWatch).
    TPressReading Read() const;
    void Tick(TProgressDialog& dialog, bool dialogShown);
    TProgressDialog& Dialog();
    void ShowProgress(TProgressDialog& dialog);

    TForm& window_;
    TButton& okButton_;
    TPressProbe probe_;
    std::function<TPressOutcome()> cancelled_;
    std::function<void()> programEnds_;
    // Kept between presses, hidden, with the last press's totals.
    std::unique_ptr<TProgressDialog> dialog_;

    bool running_ = false;
    bool closeRequested_ = false;
    std::atomic<bool> cancelRequested_ = false;
    TClock::time_point cancelledAt_;
    // Once the worker has ended the work, the database is no longer
    // cancelled: the ending's own commit must run.
    std::mutex endingGuard_;
    bool ending_ = false;
    bool cancelsSent_ = false;
    std::atomic<bool> abandoned_ = false;

    std::uint64_t writtenAtStart_ = 0;
    // The window's thread's, from BeginPress on.
    TProgressWatch watch_;
};
