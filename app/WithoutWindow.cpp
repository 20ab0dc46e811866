#include "WithoutWindow.h"

#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "TerminalMessageBoxes.h"
#include "Unit1.h"

#include <QApplication>

#include <memory>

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
}

int RunWithoutWindow(int argc, char* argv[])
{
    // Chosen before the Qt application exists, and over whatever the
    // environment says: this run must start where no display server exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(DropQtNotes);
    QApplication qtApplication(argc, argv);

    auto ownedBoxes = std::make_unique<TTerminalMessageBoxes>();
    const TTerminalMessageBoxes& boxes = *ownedBoxes;
    TApplication application(ApplicationTitleFromFileName(ToCp1252(QCoreApplication::applicationFilePath())),
                             std::move(ownedBoxes));
    {
        TForm1 Form1(application);
        Form1.Button1->click();
        // Destroyed here as when the window closes: a transaction still
        // running is committed.
    }
    if (application.Terminated())
        return ExitStatus::InvalidDatabase;
    return boxes.ErrorShown() ? ExitStatus::Failed : ExitStatus::Done;
}
