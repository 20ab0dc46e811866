#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// What a press is doing, as the progress dialog tells it.
struct TPressProgress
{
    std::string connectingTo{}; // the database being attached to; empty once attached
    std::uint64_t rowsRead = 0;
    std::uint64_t rowsWritten = 0;
    bool waitingForDatabase = false; // no row has moved for a while
    // The products the press walks, when counted first, and how many of
    // them it has done (written or left as they were).
    std::optional<std::uint64_t> rowsToWalk{};
    std::uint64_t rowsWalked = 0;
    std::optional<std::uint64_t> secondsLeft{}; // once there is enough to tell
};

// The dialog's lines, single-byte Windows-1252.
std::string ProgressLines(const TPressProgress& progress);

// The dialog over the window while a press works: what it is doing, a bar
// (in percent of the products the press walks when they were counted, busy
// otherwise), and Cancelar. Cancelar, Esc and closing the dialog all ask for
// the press to be cancelled; the dialog stays until the press ends.
//
// It does not block the window: the window's own close must reach the
// press (a window blocked by a modal dialog drops the close the window
// manager sends), and with Ok disabled the window takes nothing else.
class TProgressDialog : public QDialog
{
public:
    TProgressDialog(QWidget& window, std::function<void()> cancel);

    void Show(const TPressProgress& progress);
    // Ready for a new press: Cancelar can be pressed again.
    void Restart();
    void reject() override;

private:
    std::function<void()> cancel_;
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
};
