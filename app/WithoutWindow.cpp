#include "WithoutWindow.h"

#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "EndRequests.h"
#include "TerminalMessageBoxes.h"
#include "TerminalText.h"
#include "Unit1.h"

#include <QApplication>

#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
QtMessageHandler qtHandler = nullptr;

// Qt's own notes about the missing desktop session (no XDG_RUNTIME_DIR under
// cron, for one) would mix with the error text a script reads on standard
// error; only Qt's critical and fatal messages still go there.
void DropQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qtHandler(type, context, message);
}

// One CODIGO a line on standard output, after the message.
// False when the list could not be written.
bool PrintCodes(const std::vector<std::int32_t>& codes)
{
    QString lines;
    for (std::int32_t code : codes)
        lines += QString::number(code) + u'\n';
    return lines.isEmpty() || WriteTerminalText(stdout, lines);
}
}

int RunWithoutWindow(int argc, char* argv[])
{
    // Before QApplication, which starts threads of its own.
    TEndRequests::BlockInEveryThread();
    // A reader that went away is a message not delivered, told by the exit
    // status, not a signal that ends the run before it commits.
    std::signal(SIGPIPE, SIG_IGN);
    // Chosen before the Qt application exists, and over whatever the
    // environment says: this run must start where no display server exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(DropQtNotes);
    QApplication qtApplication(argc, argv);

    auto ownedBoxes = std::make_unique<TTerminalMessageBoxes>();
    const TTerminalMessageBoxes& boxes = *ownedBoxes;
    TApplication application(ApplicationTitleFromFileName(ToCp1252(QCoreApplication::applicationFilePath())),
                             std::move(ownedBoxes));
    int endSignal = 0;
    bool codesLost = false;
    {
        TForm1 Form1(application);
        // SIGINT or SIGTERM (Ctrl+C, timeout, kill) cancel the press as
        // closing the window does: what was written is committed and the
        // cancel's message says how much.
        TEndRequests endRequests([&](int signal) {
            if (endSignal == 0)
                endSignal = signal;
            Form1.close();
        });
        Form1.Button1->click();
        // A script gets every product the message could only begin to list.
        if (endSignal == 0 && !application.Terminated() && !boxes.ErrorShown())
            codesLost = !PrintCodes(Form1.TakenBarcodeCodes());
        // Destroyed here as when the window closes: a transaction still
        // running is committed.
    }
    if (endSignal != 0)
        return ExitStatus::EndRequested(endSignal);
    if (application.Terminated())
        return ExitStatus::InvalidDatabase;
    if (boxes.ErrorShown() || boxes.MessageLost() || codesLost)
        return ExitStatus::Failed;
    return ExitStatus::Done;
}
