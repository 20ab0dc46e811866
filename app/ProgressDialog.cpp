/*
 * Shows a press's progress and passes on the wish to cancel it. Show turns each reading into text
 * through ProgressLines and into a bar position. The button ends in reject, which calls cancel_
 * and leaves the dialog open; Restart readies the button for the next press.
 */
#include "ProgressDialog.h"

#include "Cp1252.h"
#include "UserTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Connecting shows alone. Otherwise the first line is the plain counts or, once the total is
// known, written of total, which replaces them; the time left needs that total too. At most three
// lines result, the height the dialog reserves.
std::string ProgressLines(const TPressProgress& progress)
{
    if (!progress.connectingTo.empty())
        return ConnectingText(progress.connectingTo);
    std::string lines = RowsProgressText(progress.rowsRead, progress.rowsWritten);
    if (progress.rowsToWalk) {
        lines = WrittenOfTotalText(progress.rowsWritten, *progress.rowsToWalk);
        if (progress.secondsLeft)
            lines += "\n" + TimeLeftText(*progress.secondsLeft);
    }
    if (progress.waitingForDatabase)
        lines += "\n" + WaitingForDatabaseText();
    return lines;
}

TProgressDialog::TProgressDialog(QWidget& window, std::function<void()> cancel)
    : QDialog(&window), cancel_(std::move(cancel)), text_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(FromCp1252(CancelButtonText()), this))
{
    setObjectName(QStringLiteral("progressDialog"));
    text_->setObjectName(QStringLiteral("progressText"));
    bar_->setObjectName(QStringLiteral("progressBar"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    setWindowTitle(FromCp1252(ProgressDialogCaption()));
    // Three lines always, so the dialog keeps its size as the lines change.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 28);
    text_->setMinimumHeight(text_->fontMetrics().lineSpacing() * 3);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A range of 0 to 0 makes Qt draw a busy bar, used until there is a total to measure against.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
}

void TProgressDialog::Show(const TPressProgress& progress)
{
    text_->setText(FromCp1252(ProgressLines(progress)));
    if (progress.rowsToWalk && progress.connectingTo.empty()) {
        const std::uint64_t total = *progress.rowsToWalk;
        bar_->setRange(0, 100);
        // Rounds down, so 999 of 1000 shows 99 and 100 means every row was walked. The cap holds
        // the bar at 100 if more rows are walked than were counted, and a total of 0 skips the
        // division.
        bar_->setValue(total == 0 ? 100 : static_cast<int>(std::min(progress.rowsWalked, total) * 100 / total));
        bar_->setTextVisible(true);
    } else {
        bar_->setRange(0, 0);
        bar_->setTextVisible(false);
    }
}

// Text and bar keep their last state until the next Show.
void TProgressDialog::Restart()
{
    cancelButton_->setEnabled(true);
}

// QDialog::reject is not called, as it would hide the dialog. Esc still arrives here with the
// button disabled, so cancel_ can run more than once in a press.
void TProgressDialog::reject()
{
    // Stays open: the press ends as soon as the database lets it.
    cancelButton_->setEnabled(false);
    cancel_();
}
