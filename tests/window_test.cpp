/*
 * Drives the program's window and its modal boxes through Qt's real event loop, so it needs a
 * display platform, though an offscreen one can do. The first tests look at the form before Ok is
 * pressed: layout, place on the screen, and that showing it opens no database. The rest go through
 * AnswerBox, which starts a timer, lets the code under test block in its box, and from inside that
 * wait records the box and presses a key. What it saw comes back as a SeenBox for the test to
 * judge after the box has gone.
 */
#include "Application.h"
#include "QStringPrinter.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Decoded from UTF-8 here, while the program's own caption is made of single-byte text, so
// equality also shows that the form converts it properly.
const QString Caption = QString::fromUtf8("Atualização da tabela produto no campo Código de Barras (Firebird)");

// One pixel of slack on each axis, because a rectangle with an even side has no middle pixel:
// QRect puts the centre of a width of 544 starting at 0 at 271, and placing code may round the
// other way.
bool NearlyEqual(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

// Uses the area left free by panels and task bars on the primary screen, so it can differ from the
// middle of the whole display.
QPoint ScreenCentre()
{
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

// ---- The window itself -------------------------------------------------

TEST(Window, HasItsCaptionAndOneOkButtonWhereItWasDesigned)
{
    // The form is not shown here; its caption, button and geometry have to be in place once it is
    // built.
    TShellUnderTest shell;
    TForm1& form = *shell.form;

    EXPECT_EQ(form.windowTitle(), Caption);
    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Button1->parentWidget(), &form);
    EXPECT_EQ(form.Button1->text(), QString("Ok"));
    EXPECT_EQ(form.Button1->geometry(), QRect(232, 160, 75, 25));

    // findChildren goes down through the whole tree, so a focusable widget nested in another would
    // be found too. Ok being the single one means that the keyboard has nowhere else to go.
    QList<QWidget*> focusable;
    for (QWidget* child : form.findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus)
            focusable.push_back(child);
    // Must be an ASSERT: front() on an empty list is undefined.
    ASSERT_EQ(focusable.size(), 1);
    EXPECT_EQ(focusable.front(), form.Button1);
}

TEST(Window, OpensWithItsOuterSizeCentredOnTheScreen)
{
    TShellUnderTest shell;
    TForm1& form = *shell.form;

    form.show();
    // The frame is known only after the window system has put the window up; before that
    // frameGeometry() may lack the title bar and borders, and the size and centre below would be
    // wrong.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // 544 by 375 includes the frame, so the client area is smaller by whatever the platform draws
    // around it.
    EXPECT_EQ(form.frameGeometry().size(), QSize(544, 375));
    EXPECT_TRUE(NearlyEqual(form.frameGeometry().center(), ScreenCentre()))
        << "window centre (" << form.frameGeometry().center().x() << ", " << form.frameGeometry().center().y()
        << "), screen centre (" << ScreenCentre().x() << ", " << ScreenCentre().y() << ")";
    EXPECT_EQ(form.Button1->geometry(), QRect(232, 160, 75, 25)) << "the button is placed in client coordinates";
    EXPECT_TRUE(form.Button1->isVisible());
}

// A state of the working folder at start. prepare runs before the folder is entered and before the
// form exists, so it must build its paths from the folder it is given.
struct QuietStartCase
{
    const char* name;
    std::function<void(const TTempDir&)> prepare;
};

TEST(Window, ReadsAndOpensNothingUntilOkIsPressed)
{
    // Had the form read its settings at start, these folders would give it something to fail on:
    // no file, a file that names a database which does not exist, and a folder in the file's
    // place.
    const QuietStartCase cases[] = {
        {"no settings file", [](const TTempDir&) {}},
        {"a settings file naming a missing database", [](const TTempDir& dir) {
             WriteFile(dir / "tovarind.txt", (dir / "missing.fdb").string() + "\n");
         }},
        {"the settings file is a folder", [](const TTempDir& dir) { fs::create_directory(dir / "tovarind.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        c.prepare(dir);
        TCurrentDirectory cwd(dir.Path());
        TShellUnderTest shell;

        shell.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));
        // Gives work queued by showing the form a chance to run, so that a delayed read or
        // connection is caught as well.
        QCoreApplication::processEvents();

        EXPECT_TRUE(shell.Shown().empty());
        // Still the name the form was built with, so nothing from tovarind.txt has replaced it.
        EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), StoredDatabaseName);
        ExpectNothingOpen(shell);
        EXPECT_FALSE(shell.application.Terminated());
    }
}

// ---- Real message boxes ------------------------------------------------

// What a user saw in a modal box, and what the key press did to it.
struct SeenBox
{
    // Stays false when show returned without a modal message box; the other fields then hold their
    // defaults, so tests assert this one first.
    bool seen = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal = false;
    QPoint centre;
    int width = 0;
    // Taken before AnswerBox closes a stubborn box itself, so it is true only if the key did the
    // work.
    bool closedByKey = false;
    // Empty if the box recorded no clicked button. A box that Esc closes still has one when Qt
    // treats its sole button as the escape button.
    QString pressedButton;
};

// Runs `show`, which must put up a modal box; reads the box as soon as it is
// up, then presses `key` on it as the keyboard would.
SeenBox AnswerBox(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<void()>& show)
{
    // show is expected to block until its box closes, so the answer has to come from a timer that
    // fires in the box's own event loop.
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box can be the active modal widget before it is visible or has a native window. The
        // key press needs that window, so the timer tries again 10 ms later.
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        // Stopped before the key goes out: processEvents() below could otherwise fire the timer
        // again and read the box a second time.
        poll.stop();
        seen.seen = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen.buttons.push_back(button->text());
        seen.modal = box->isModal();
        seen.centre = box->frameGeometry().center();
        seen.width = box->width();

        // Sent to the native window and not to a button, so focus, default button and escape
        // button decide what the key does, as they do for a user.
        QTest::keyClick(box->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
        seen.closedByKey = !box->isVisible();
        if (box->clickedButton())
            seen.pressedButton = box->clickedButton()->text();
        if (box->isVisible())
            box->done(0); // so that a key that does nothing fails the test instead of hanging it
    });
    poll.start();
    show();
    poll.stop();
    return seen;
}

struct KeyCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Esc is among them because it must count as a press of the sole button and not merely close the
// box.
const KeyCase DismissKeys[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    {"Esc", Qt::Key_Escape, Qt::NoModifier},
};

TEST(MessageBox, ShowsTheTextUnderTheApplicationTitleWithOneOkButton)
{
    TApplication application("Atualizabarras");
    for (const auto& k : DismissKeys) {
        SCOPED_TRACE(k.name);
        // The text goes in as single-byte Windows-1252, \xE9 and \xE1, and must reach the box as é
        // and á.
        const SeenBox seen = AnswerBox(k.key, k.modifiers, [&] {
            application.ShowMessage("O arquivo /dados/x.fdb \xE9 inv\xE1lido");
        });

        ASSERT_TRUE(seen.seen) << "no modal box was shown";
        EXPECT_EQ(seen.caption, QString("Atualizabarras"));
        EXPECT_EQ(seen.text, QString::fromUtf8("O arquivo /dados/x.fdb é inválido"));
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        // The ampersand is part of the button's text in Qt and marks the letter after it as the
        // shortcut.
        EXPECT_EQ(seen.buttons, QStringList{"&Ok"});
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.closedByKey);
        EXPECT_EQ(seen.pressedButton, QString("&Ok"));
    }
}

TEST(MessageBox, OpensCentredOnTheScreenFrameIncluded)
{
    TApplication application("Atualizabarras");
    const SeenBox seen = AnswerBox(Qt::Key_Return, Qt::NoModifier, [&] { application.ShowMessage("Acabou"); });
    ASSERT_TRUE(seen.seen);
    EXPECT_TRUE(NearlyEqual(seen.centre, ScreenCentre()))
        << "box centre (" << seen.centre.x() << ", " << seen.centre.y() << "), screen centre (" << ScreenCentre().x()
        << ", " << ScreenCentre().y() << ")";
}

// As wide as its caption needs, as the Windows box is: the caption in the
// title bar's font, a line's height of room, and the title bar's close
// button, for a short text under the program's caption and under a longer one.
TEST(MessageBox, IsWideEnoughForItsCaption)
{
    for (const char* caption : {"Atualizabarras", "Atualizabarras - c\xF3" "digos de barras da tabela produto do Firebird"}) {
        SCOPED_TRACE(caption);
        TApplication application(caption);
        const SeenBox seen = AnswerBox(Qt::Key_Return, Qt::NoModifier, [&] { application.ShowMessage("Acabou"); });
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.text, QString("Acabou"));
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        const int closeButton = QApplication::style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
        const int needed = title.horizontalAdvance(seen.caption) + title.height() + closeButton;
        // At least, not exactly: the button and margins may ask for more. The message is short so
        // that a long caption cannot be covered by the width of the text.
        EXPECT_GE(seen.width, needed) << "caption " << title.horizontalAdvance(seen.caption) << " px";
    }
}

TEST(MessageBox, ShowsALongerTextOnSeveralLines)
{
    TApplication application("Atualizabarras");
    const SeenBox seen = AnswerBox(Qt::Key_Return, Qt::NoModifier, [&] {
        application.ShowMessage("Acabou\n2 produto(s) com c\xF3" "digo negativo ficaram sem c\xF3" "digo de barras.");
    });
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QString::fromUtf8("Acabou\n2 produto(s) com código negativo ficaram sem código de barras."));
    EXPECT_TRUE(seen.closedByKey);
}

// raised is what the exception carries, in the single-byte code page; shownUtf8 is what the box
// must show, written in UTF-8.
struct ErrorCase
{
    const char* raised;
    const char* shownUtf8;
};

TEST(ErrorBox, ShowsTheFailureWithTheFullStopRuleUnderTheApplicationTitle)
{
    // A message ending in a letter gains a full stop; one ending in a closing bracket or already
    // in a full stop is left as it is.
    const ErrorCase errors[] = {
        {"File not found", "File not found."},
        {"Erro de E/S (c\xF3" "digo 5)", "Erro de E/S (código 5)"},
        {"Done.", "Done."},
    };
    TApplication application("Atualizabarras");
    for (const auto& k : DismissKeys) {
        for (const auto& e : errors) {
            SCOPED_TRACE(std::string(k.name) + ": " + e.raised);
            const SeenBox seen = AnswerBox(k.key, k.modifiers,
                                           [&] { application.ShowException(std::runtime_error(e.raised)); });

            ASSERT_TRUE(seen.seen) << "no modal box was shown";
            EXPECT_EQ(seen.caption, QString("Atualizabarras"));
            EXPECT_EQ(seen.text, QString::fromUtf8(e.shownUtf8));
            EXPECT_EQ(seen.icon, QMessageBox::Critical);
            // Counts the buttons without fixing the label; the check on pressedButton then shows
            // that the key went through that button.
            EXPECT_EQ(seen.buttons.size(), 1);
            EXPECT_TRUE(seen.modal);
            EXPECT_TRUE(seen.closedByKey);
            EXPECT_FALSE(seen.pressedButton.isEmpty());
        }
    }
}

TEST(ErrorBox, APressOfOkWithoutASettingsFileShowsTheRealErrorBox)
{
    // The folder is left empty, so the press finds no tovarind.txt.
    TTempDir dir;
    TCurrentDirectory cwd(dir.Path());
    TApplication application("Atualizabarras");
    TForm1 form(application);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // click() runs the handler at once and returns when the box has closed, which is the blocking
    // call AnswerBox needs.
    const SeenBox seen = AnswerBox(Qt::Key_Return, Qt::NoModifier, [&] { form.Button1->click(); });

    ASSERT_TRUE(seen.seen) << "no modal box was shown";
    EXPECT_EQ(seen.caption, QString("Atualizabarras"));
    EXPECT_EQ(seen.text, QString("File not found."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.closedByKey);
    // A failed press leaves the window open and the program running, so the user can put the file
    // in place and press Ok again.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(application.Terminated());
}
}
