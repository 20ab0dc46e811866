#include "BackgroundPress.h"

#include "IBError.h"
#include "ProgressDialog.h"
#include "WindowThread.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <thread>

namespace
{
using namespace std::chrono_literals;

constexpr auto DialogDelay = 500ms;
constexpr auto RefreshInterval = 100ms;
constexpr auto StillFor = 1s;       // no row moved: the database is making us wait
constexpr auto CancelGrace = 100ms; // time the work gets to reach its next row
}

TBackgroundPress::TBackgroundPress(QWidget& window, QWidget& okButton, TPressProbe probe,
                                   std::function<void()> cancelled)
    : window_(window), okButton_(okButton), probe_(std::move(probe)), cancelled_(std::move(cancelled))
{
}

void TBackgroundPress::Run(const std::function<void()>& work)
{
    if (running_)
        return;
    running_ = true;
    closeRequested_ = false;
    cancelRequested_ = false;
    ending_ = false;
    readAtStart_ = lastRead_ = probe_.rowsRead();
    writtenAtStart_ = lastWritten_ = probe_.rowsWritten();
    wasConnecting_ = false;
    lastMove_ = TClock::now();

    window_.setCursor(Qt::WaitCursor);
    okButton_.setEnabled(false);
    window_.installEventFilter(this);

    TProgressDialog dialog(window_, [this] { Cancel(); });
    bool dialogOver = false;
    bool dialogShown = false;
    const auto endDialog = [&] {
        if (dialogOver)
            return;
        dialogOver = true;
        dialog.Show(Progress());
        dialog.hide();
        window_.unsetCursor();
    };
    TBeforeWindowCalls dialogEndsBeforeBoxes(endDialog);
    QTimer showDialog;
    showDialog.setSingleShot(true);
    connect(&showDialog, &QTimer::timeout, &dialog, [&] {
        if (dialogOver)
            return;
        dialog.Show(Progress());
        dialog.open();
        dialogShown = true;
    });
    QTimer refresh;
    connect(&refresh, &QTimer::timeout, &dialog, [&] { Tick(dialog, dialogShown && !dialogOver); });
    showDialog.start(DialogDelay);
    refresh.start(RefreshInterval);

    std::atomic<bool> finished = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        failure = Work(work);
        finished = true;
        // Wakes the loop below.
        QMetaObject::invokeMethod(&window_, [] {}, Qt::QueuedConnection);
    });
    // Not a QEventLoop: once the application is told to end (the "invalid
    // file" path), nested event loops return at once.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();

    refresh.stop();
    showDialog.stop();
    endDialog();
    window_.removeEventFilter(this);
    okButton_.setEnabled(true);
    running_ = false;
    if (closeRequested_)
        window_.close();
    if (failure)
        std::rethrow_exception(failure);
}

std::exception_ptr TBackgroundPress::Work(const std::function<void()>& work)
{
    try {
        work();
        return nullptr;
    } catch (const std::exception& error) {
        if (!IsCancellation(error))
            return std::current_exception();
    } catch (...) {
        return std::current_exception();
    }
    {
        std::lock_guard lock(endingGuard_);
        ending_ = true;
    }
    try {
        cancelled_();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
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

TPressProgress TBackgroundPress::Progress()
{
    const auto now = TClock::now();
    TPressProgress progress{probe_.connectingTo(), probe_.rowsRead(), probe_.rowsWritten(), false};
    const bool connecting = !progress.connectingTo.empty();
    if (progress.rowsRead != lastRead_ || progress.rowsWritten != lastWritten_ || connecting != wasConnecting_)
        lastMove_ = now;
    lastRead_ = progress.rowsRead;
    lastWritten_ = progress.rowsWritten;
    wasConnecting_ = connecting;
    progress.rowsRead -= readAtStart_;
    progress.rowsWritten -= writtenAtStart_;
    progress.waitingForDatabase = !connecting && now - lastMove_ >= StillFor;
    return progress;
}

void TBackgroundPress::Tick(TProgressDialog& dialog, bool dialogShown)
{
    const TPressProgress progress = Progress();
    if (dialogShown)
        dialog.Show(progress);
    if (!cancelRequested_ || TClock::now() - cancelledAt_ < CancelGrace)
        return;
    std::lock_guard lock(endingGuard_);
    if (!ending_)
        probe_.cancelDatabase();
}

bool TBackgroundPress::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && running_) {
        if (event->type() == QEvent::Close) {
            // Closed once the press has ended, as usual.
            closeRequested_ = true;
            Cancel();
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
