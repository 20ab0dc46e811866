#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

class QWidget;
class TProgressDialog;
struct TPressProgress;

// What the press's data components tell the window's thread while another
// thread works them. Every one of these must be safe to call from the
// window's thread at any moment of the press.
struct TPressProbe
{
    std::function<std::string()> connectingTo; // empty when no attach is under way
    std::function<std::uint64_t()> rowsRead;
    std::function<std::uint64_t()> rowsWritten;
    std::function<void()> cancelDatabase; // cancels the running database operation
};

// Runs the work of a press of Ok on a thread of its own, so the window keeps
// repainting and answering: meanwhile Ok is disabled, the window shows a
// wait cursor, and after half a second a modal progress dialog appears.
// The work reaches widgets only through the application object, whose
// message boxes and ending run on the window's thread; the dialog closes
// before the first of them. The data components belong to the worker for
// the whole press and to the window's thread before and after it.
class TBackgroundPress : public QObject
{
public:
    // `cancelled` ends a press whose work raised a cancellation (see
    // IsCancellation), on the worker.
    TBackgroundPress(QWidget& window, QWidget& okButton, TPressProbe probe, std::function<void()> cancelled);

    // Returns once the work is over. A cancellation the work raises ends
    // the press with `cancelled` instead; any other
    // failure is raised again here, on the window's thread. A press asked
    // to run while one runs does nothing.
    void Run(const std::function<void()>& work);
    bool Running() const { return running_; }

    // The window's thread: Cancelar, Esc, closing the window. The work
    // stops at its next CheckCancelled(); when it has not got there shortly
    // (a write waiting for a locked row, a server that does not answer, an
    // attach), the running database operation is cancelled, again and again
    // until the work ends.
    void Cancel();
    // The worker, between rows: raises EIBError::Cancelled() once asked to.
    void CheckCancelled() const;
    // Rows written since this press started.
    std::uint64_t RowsWritten() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using TClock = std::chrono::steady_clock;

    std::exception_ptr Work(const std::function<void()>& work);
    TPressProgress Progress();
    void Tick(TProgressDialog& dialog, bool dialogShown);

    QWidget& window_;
    QWidget& okButton_;
    TPressProbe probe_;
    std::function<void()> cancelled_;

    bool running_ = false;
    bool closeRequested_ = false;
    std::atomic<bool> cancelRequested_ = false;
    TClock::time_point cancelledAt_;
    // Once the worker ends the work for a cancel, the database is no longer
    // cancelled: the ending's own commit must run.
    std::mutex endingGuard_;
    bool ending_ = false;

    std::uint64_t readAtStart_ = 0;
    std::uint64_t writtenAtStart_ = 0;
    std::uint64_t lastRead_ = 0;
    std::uint64_t lastWritten_ = 0;
    bool wasConnecting_ = false;
    TClock::time_point lastMove_;
};
