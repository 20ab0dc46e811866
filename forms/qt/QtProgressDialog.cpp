#include "QtForms.h"

#include "Cp1252.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressDialog::TProgressDialog(TForm& form, const TProgressDialogTexts& texts, std::function<void()> cancel)
    : QDialog(&form), cancel_(std::move(cancel)), text_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(FromCp1252(texts.cancelButton), this))
{
    setObjectName(QStringLiteral("progressDialog"));
    text_->setObjectName(QStringLiteral("progressText"));
    bar_->setObjectName(QStringLiteral("progressBar"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    setWindowTitle(FromCp1252(texts.caption));
    // Three lines always, so the dialog keeps its size as the lines change.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 28);
    text_->setMinimumHeight(text_->fontMetrics().lineSpacing() * 3);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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

void TProgressDialog::Update(const std::string& lines, std::optional<int> percent)
{
    text_->setText(FromCp1252(lines));
    if (percent) {
        bar_->setRange(0, 100);
        bar_->setValue(*percent);
        bar_->setTextVisible(true);
    } else {
        bar_->setRange(0, 0);
        bar_->setTextVisible(false);
    }
}

void TProgressDialog::Restart()
{
    cancelButton_->setEnabled(true);
}

void TProgressDialog::reject()
{
    // Once until Restart(): Esc and the close box still reach the dialog
    // once Cancelar is disabled.
    if (!cancelButton_->isEnabled())
        return;
    // Stays open: the press ends as soon as the database lets it.
    cancelButton_->setEnabled(false);
    cancel_();
}
