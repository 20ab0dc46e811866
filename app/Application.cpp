#include "Application.h"

#include "ApplicationTexts.h"
#include "Cp1252.h"
#include "ScreenPlacement.h"
#include "UserTexts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void TQtMessageBoxes::ShowMessage(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text);
    QPushButton* ok = box.addButton(FromCp1252(MessageBoxOkButtonText()), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Placed once shown, when its final size and frame are known.
    QTimer::singleShot(0, &box, [&box] { CentreOnScreen(box); });
    box.exec();
}

void TQtMessageBoxes::ShowError(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

TApplication::TApplication(std::string title, std::unique_ptr<TMessageBoxes> boxes)
    : title_(std::move(title)), boxes_(std::move(boxes))
{
}

void TApplication::ShowMessage(const std::string& text)
{
    boxes_->ShowMessage(FromCp1252(title_), FromCp1252(text));
}

void TApplication::ShowException(const std::exception& error)
{
    boxes_->ShowError(FromCp1252(title_), FromCp1252(ErrorBoxText(error.what())));
}

void TApplication::ShowEscapedException(const std::exception& error) noexcept
{
    try {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
}

void TApplication::ShowUnknownException() noexcept
{
    try {
        boxes_->ShowError(FromCp1252(title_), FromCp1252(UnknownErrorText()));
    } catch (...) {
        // Nothing sensible is left to do; the loop goes on.
    }
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::exit(0);
}
