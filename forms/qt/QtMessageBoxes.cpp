/*
 * Shows the program's two message boxes with Qt. Each box lives on the stack while exec() runs an
 * event loop of its own, so the caller waits until the user answers.
 */
#include "Forms.h"

#include "Cp1252.h"
#include "ScreenPlacement.h"
#include "UserTexts.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void TSystemMessageBoxes::ShowMessage(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, FromCp1252(caption), FromCp1252(text));
    QPushButton* ok = box.addButton(FromCp1252(MessageBoxOkButtonText()), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Placed once shown, when its final size and frame are known.
    QTimer::singleShot(0, &box, [&box] { CentreOnScreen(box); });
    // The zero timer set above fires inside this loop, once the box is shown.
    box.exec();
}

void TSystemMessageBoxes::ShowError(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, FromCp1252(caption), FromCp1252(text), QMessageBox::Ok);
    box.exec();
}
