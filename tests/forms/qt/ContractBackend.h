#pragma once

// What the framework's contract test needs from Qt beyond Forms.h: the
// session (the test program's QApplication already is one), Esc as a user
// presses it, and what the user sees of a form and a dialog.

#include "Forms.h"

#include <QPushButton>
#include <QTest>

class TContractSession
{
};

inline void PressEscape(QWidget& widget)
{
    QTest::keyClick(&widget, Qt::Key_Escape);
}

inline bool IsOpen(const TForm& form)
{
    return form.isVisible();
}

inline bool CancelEnabled(const TProgressDialog& dialog)
{
    const auto* button = dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    return button && button->isEnabled();
}
