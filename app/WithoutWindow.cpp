#include "WithoutWindow.h"

#include "Application.h"
#include "ApplicationTexts.h"
#include "BarcodeList.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "Cp1252.h"
#include "EndRequests.h"
#include "TerminalMessageBoxes.h"
#include "TerminalText.h"
#include "Unit1.h"
#include "UserTexts.h"

#include <QApplication>

#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// A preview's rows, one a line before its message: CODIGO, FILIAL and the
// barcode, between blanks, for `read` in a shell. False when they could not
// be written.
bool PrintPreviewRows(std::span<const TGivenBarcode> rows)
{
    std::string lines;
    for (const TGivenBarcode& row : rows)
        lines += std::to_string(row.codigo) + ' ' + FilialText(row) + ' ' + row.barcode + '\n';
    return lines.empty() || WriteTerminalText(stdout, lines);
}

// A path as the user gave it, in the program's code page, as every text is shown.
std::string ShownPath(const std::string& path)
{
    return ToCp1252(QString::fromLocal8Bit(path));
}
}

int RunWithoutWindow(const TCommandLine& commandLine, int argc, char* argv[])
{
    // The list's place is checked, and its temporary file made, before
    // anything is read: a list that cannot be written stops the run before
    // the press. Before QApplication starts threads of its own, as the list
    // reads the file mode mask, which threads share.
    std::optional<TBarcodeList> list;
    try {
        if (commandLine.listPath)
            list.emplace(*commandLine.listPath, ShownPath(*commandLine.listPath));
    } catch (const EBarcodeList& refused) {
        WriteTerminalText(stderr, std::string(refused.what()) + "\n");
        return ExitStatus::Usage;
    }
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
    bool rowsLost = false;
    TForm1::TPressEnd end = TForm1::TPressEnd::NotRun;
    std::vector<TGivenBarcode> given;
    {
        TForm1 Form1(application);
        if (list)
            Form1.KeepGivenBarcodes();
        if (commandLine.preview)
            Form1.MakePreview([&](std::span<const TGivenBarcode> rows) { rowsLost = !PrintPreviewRows(rows); });
        // SIGINT or SIGTERM (Ctrl+C, timeout, kill) cancel the press as
        // closing the window does: what was written is committed and the
        // cancel's message says how much.
        TEndRequests endRequests([&](int signal) {
            if (endSignal == 0)
                endSignal = signal;
            Form1.close();
        });
        Form1.Button1->click();
        // What a refused row left written is committed now, as the window's
        // end would, so the list holds what the database does.
        application.HandleEvent([&] { Form1.CommitLastPress(); });
        end = Form1.LastPressEnd();
        // A script gets every product the message could only begin to list.
        if (end == TForm1::TPressEnd::Finished && !boxes.ErrorShown())
            codesLost = !PrintCodes(Form1.TakenBarcodeCodes());
        given = Form1.GivenBarcodes();
        // Destroyed here as when the window closes: a transaction still
        // running is committed.
    }
    // A press's list holds what it left committed, whatever the end; a
    // preview's only what a whole walk found.
    bool listLost = false;
    if (list && (!commandLine.preview || end == TForm1::TPressEnd::Finished)) {
        try {
            list->Write(given);
        } catch (const EBarcodeList& notWritten) {
            WriteTerminalText(stderr, std::string(notWritten.what()) + "\n");
            listLost = true;
        }
    }
    // The status says how the press ended: an end request that came once the
    // pass was over changed nothing.
    if (end == TForm1::TPressEnd::Cancelled)
        return endSignal != 0 ? ExitStatus::EndRequested(endSignal) : ExitStatus::Failed;
    if (end == TForm1::TPressEnd::InvalidDatabase)
        return ExitStatus::InvalidDatabase;
    if (boxes.ErrorShown() || boxes.MessageLost() || codesLost || rowsLost || listLost)
        return ExitStatus::Failed;
    return ExitStatus::Done;
}

int RunWithArguments(const TCommandLine& commandLine, int argc, char* argv[])
{
    switch (commandLine.mode) {
    case TRunMode::Window:
    case TRunMode::WithoutWindow:
        break;
    case TRunMode::Help:
        return WriteTerminalText(stdout, UsageText()) ? ExitStatus::Done : ExitStatus::Failed;
    case TRunMode::Version:
        return WriteTerminalText(stdout, VersionText(ATUALIZABARRAS_VERSION)) ? ExitStatus::Done : ExitStatus::Failed;
    case TRunMode::Unknown:
        WriteTerminalText(stderr, commandLine.problem);
        return ExitStatus::Usage;
    }
    return RunWithoutWindow(commandLine, argc, argv);
}
