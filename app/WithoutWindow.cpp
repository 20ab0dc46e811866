#include "WithoutWindow.h"

#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "TerminalMessageBoxes.h"
#include "TerminalText.h"
#include "Unit1.h"

#include <QApplication>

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
void PrintCodes(const std::vector<std::int32_t>& codes)
{
    QString lines;
    for (std::int32_t code : codes)
        lines += QString::number(code) + u'\n';
    if (!lines.isEmpty())
        WriteTerminalText(stdout, lines);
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
        // A script gets every product the message could only begin to list.
        if (!application.Terminated() && !boxes.ErrorShown())
            PrintCodes(Form1.TakenBarcodeCodes());
        // Destroyed here as when the window closes: a transaction still
        // running is committed.
    }
    if (application.Terminated())
        return ExitStatus::InvalidDatabase;
    return boxes.ErrorShown() ? ExitStatus::Failed : ExitStatus::Done;
}
