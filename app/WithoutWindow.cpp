#include "WithoutWindow.h"

#include "Application.h"
#include "ApplicationTexts.h"
#include "BarcodeList.h"
#include "CommandLine.h"
#include "EarlierList.h"
#include "ExitStatus.h"
#include "EndRequests.h"
#include "LabelRun.h"
#include "SettingsFile.h"
#include "TerminalMessageBoxes.h"
#include "TerminalText.h"
#include "Unit1.h"
#include "UserTexts.h"
#include "client/IBError.h"
#include "components/IBDatabase.h"

#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace
{
// One CODIGO a line on standard output, after the message.
// False when the list could not be written.
bool PrintCodes(const std::vector<std::int32_t>& codes)
{
    std::string lines;
    for (std::int32_t code : codes)
        lines += std::to_string(code) + '\n';
    return lines.empty() || WriteTerminalText(stdout, lines);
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

// Prints the labels of `rows` from the open database and tells the user.
// False when they could not be printed (told on standard error) or the
// message not written.
bool PrintLabels(TLabelRun& labels, TIBDatabase& database, std::span<const TGivenBarcode> rows)
{
    try {
        return WriteTerminalText(stdout, labels.Message(labels.Print(database, rows)));
    } catch (const EWholeFile& notWritten) {
        WriteTerminalText(stderr, std::string(notWritten.what()) + "\n");
    } catch (const std::exception& failure) {
        WriteTerminalText(stderr, ErrorBoxText(failure.what()) + "\n");
    }
    return false;
}

// The labels of an earlier list: no press, the products read from the
// database the settings file names, as they are now.
int PrintEarlierListLabels(TLabelRun& labels)
{
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::string databaseName;
    try {
        databaseName = ReadTextFileFirstLine(SettingsFilePath());
    } catch (const EFirstLineTooLong& tooLong) {
        WriteTerminalText(stdout, InvalidDatabaseFileTooLongNameText(tooLong.Start()) + "\n");
        return ExitStatus::InvalidDatabase;
    }
    TIBDatabase database(databaseName, LoginParamsFromEnvironment(), CurrentSqlDialect);
    try {
        database.Open();
    } catch (const EIBError&) {
        WriteTerminalText(stdout, InvalidDatabaseFileText(databaseName) + "\n");
        return ExitStatus::InvalidDatabase;
    }
    return PrintLabels(labels, database, *labels.EarlierRows()) ? ExitStatus::Done : ExitStatus::Failed;
}
}

int RunWithoutWindow(const TCommandLine& commandLine, int argc, char* argv[])
{
    // The list's place is checked, and its temporary file made, before
    // anything is read: a list that cannot be written stops the run before
    // the press. Before the framework starts threads of its own, as the list
    // reads the file mode mask, which threads share.
    std::optional<TBarcodeList> list;
    std::optional<TLabelRun> labels;
    try {
        if (commandLine.listPath)
            list.emplace(*commandLine.listPath, ArgumentToCp1252(*commandLine.listPath));
        // So are the labels' file and the list they are to be printed from.
        if (commandLine.labels)
            labels.emplace(*commandLine.labels);
    } catch (const EWholeFile& refused) {
        WriteTerminalText(stderr, std::string(refused.what()) + "\n");
        return ExitStatus::Usage;
    } catch (const EEarlierList& refused) {
        WriteTerminalText(stderr, std::string(refused.what()) + "\n");
        return ExitStatus::Usage;
    }
    if (labels && labels->EarlierRows())
        return PrintEarlierListLabels(*labels);
    // Before the framework, which starts threads of its own.
    TEndRequests::BlockInEveryThread();
#ifndef _WIN32
    // A reader that went away is a message not delivered, told by the exit
    // status, not a signal that ends the run before it commits. (Windows has
    // no such signal: the write fails.)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    TFrameworkSession framework(argc, argv, TSessionKind::WithoutWindow);

    auto ownedBoxes = std::make_unique<TTerminalMessageBoxes>();
    const TTerminalMessageBoxes& boxes = *ownedBoxes;
    TApplication application(ApplicationTitleFromFileName(TFrameworkSession::ExecutablePath()),
                             std::move(ownedBoxes));
    int endSignal = 0;
    bool codesLost = false;
    bool rowsLost = false;
    bool labelsLost = false;
    TForm1::TPressEnd end = TForm1::TPressEnd::NotRun;
    std::vector<TGivenBarcode> given;
    {
        TForm1 Form1(application);
        if (list || labels)
            Form1.KeepGivenBarcodes();
        if (commandLine.preview)
            Form1.MakePreview([&](std::span<const TGivenBarcode> rows) { rowsLost = !PrintPreviewRows(rows); });
        // SIGINT or SIGTERM (Ctrl+C, timeout, kill) cancel the press as
        // closing the window does: what was written is committed and the
        // cancel's message says how much.
        TEndRequests endRequests([&](int signal) {
            if (endSignal == 0)
                endSignal = signal;
            Form1.Close();
        });
        Form1.Button1->Click();
        // What a refused row left written is committed now, as the window's
        // end would, so the list holds what the database does.
        application.HandleEvent([&] { Form1.CommitLastPress(); });
        end = Form1.LastPressEnd();
        // A script gets every product the message could only begin to list.
        if (end == TForm1::TPressEnd::Finished && !boxes.ErrorShown())
            codesLost = !PrintCodes(Form1.TakenBarcodeCodes());
        given = Form1.GivenBarcodes();
        // The labels of the products the press gave a barcode and committed,
        // the list's rows, however it ended; read while the connection is
        // still open. One the press lost or abandoned (a ping finds it) has
        // nothing to read them with.
        if (labels && end != TForm1::TPressEnd::NotRun && end != TForm1::TPressEnd::InvalidDatabase) {
            if (Form1.IBDatabase1.Connected() && !Form1.IBDatabase1.DropIfLost()) {
                labelsLost = !PrintLabels(*labels, Form1.IBDatabase1, given);
            } else {
                WriteTerminalText(stderr, LabelsWithoutConnectionText(labels->ShownPath()) + "\n");
                labelsLost = true;
            }
        }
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
    if (boxes.ErrorShown() || boxes.MessageLost() || codesLost || rowsLost || listLost || labelsLost)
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
    // A failure outside the press (the system refusing even the hidden
    // window, say) is told as the error box tells one, not left to abort.
    try {
        return RunWithoutWindow(commandLine, argc, argv);
    } catch (const std::exception& failure) {
        WriteTerminalText(stderr, ErrorBoxText(failure.what()) + "\n");
        return ExitStatus::Failed;
    }
}
