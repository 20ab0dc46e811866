// Ending the built program from outside, as logout, shutdown, Ctrl+C or the
// window manager's close button do: the real executable on a virtual X
// display (Xvfb, the only way another process can press its button), Ok
// pressed with xdotool, then a real SIGTERM or SIGINT sent to it or its
// window closed; and the same program run from a script (--sem-janela).

#include "BuildPaths.h"
#include "Ean13Check.h"
#include "OtherTransaction.h"
#include "PdfReaders.h"
#include "ProdutoRows.h"
#include "ScriptRun.h"
#include "SilentServer.h"
#include "TcpRelay.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "WindowManagerClose.h"
#include "WriteStall.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A helper program's output, or a failure when it does not finish in time.
std::string RunHelper(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs = 30000, bool mustSucceed = true)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " did not finish";
        return {};
    }
    if (mustSucceed) {
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
    }
    return process.readAllStandardOutput().trimmed().toStdString();
}

// A private X display for the life of the object.
class TVirtualDisplay
{
public:
    TVirtualDisplay()
    {
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted()) {
            ADD_FAILURE() << "Xvfb (package xvfb) could not be started";
            return;
        }
        while (!server_.canReadLine() && server_.waitForReadyRead(10000)) {
        }
        const QString number = QString::fromLatin1(server_.readLine()).trimmed();
        if (number.isEmpty())
            ADD_FAILURE() << "Xvfb did not say which display it took";
        else
            name_ = ":" + number;
    }
    ~TVirtualDisplay()
    {
        server_.terminate();
        server_.waitForFinished();
    }
    const QString& Name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// The real program on a display of its own, started in a folder whose
// settings file names the test's database.
class ProgramOnADisplay : public testing::Test
{
protected:
    void StartProgram(const std::string& databaseName, const QStringList& arguments = {})
    {
        WriteFile(dir / "tovarind.txt", databaseName + "\r\n");
        ASSERT_FALSE(display.Name().isEmpty());
        environment.insert("DISPLAY", display.Name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        program.start(ProgramPath(), arguments);
        ASSERT_TRUE(program.waitForStarted());
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // The window id of the first visible window whose title matches.
    std::string WindowNamed(const QString& pattern)
    {
        const std::string found = RunHelper("xdotool", {"search", "--sync", "--onlyvisible", "--name", pattern}, environment);
        return found.substr(0, found.find('\n'));
    }

    void PressOk()
    {
        mainWindow = WindowNamed(MainWindowTitle);
        ASSERT_FALSE(mainWindow.empty());
        const std::string geometry = RunHelper("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(mainWindow)},
                                               environment);
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(geometry.c_str(), "WINDOW=%*d\nX=%d\nY=%d", &x, &y), 2) << geometry;
        // No window manager: the client area starts at the window position.
        // The button's centre, from Unit1.ui.
        RunHelper("xdotool", {"mousemove", QString::number(x + 232 + 37), QString::number(y + 160 + 12), "click", "1"},
                  environment);
    }

    // Once the progress dialog is up over the window.
    std::string WaitForTheDialog() { return WindowNamed("^Atualizando"); }

    void CloseTheMainWindow()
    {
        CloseAsTheWindowManagerDoes(display.Name().toStdString(), std::stoul(mainWindow));
    }

    // The press has connected once the engine is in the program: from then
    // on the engine's own signal handlers are installed too.
    bool EngineLoaded() const
    {
        QFile maps(QString("/proc/%1/maps").arg(program.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libEngine12");
    }

    // Waits for the program to end and prints how long that took from
    // `since`, the figure the README quotes.
    void ExpectEndedSoon(const QElapsedTimer& since, const char* what)
    {
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        std::cout << "[ figure ] " << what << ": the program ended " << since.elapsed() << " ms after it" << std::endl;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    }

    static inline const QString MainWindowTitle = "^Atualiza.*o da tabela produto";

    TTempDir dir;
    TVirtualDisplay display;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess program;
    std::string mainWindow;
};

class EndRequest : public ProgramOnADisplay
{
protected:
    void SetUp() override
    {
        db.LoadFixture("produto.sql");
        db.LoadFixture("produto_write_guard.sql");
        // A pass long enough to be caught while it runs; its 40,000th write
        // is refused, so it stops with the error box up.
        db.ExecuteScript("SET TERM ^;\n"
                         "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN\n"
                         "  WHILE (i <= 50000) DO BEGIN\n"
                         "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (:i, 1, '0000000000000');\n"
                         "    i = i + 1;\n"
                         "  END\n"
                         "END^\n"
                         "SET TERM ;^\n");
        SetSequence(db, "G_REFUSE_AT", RefusedWrite);
        // The embedded engine needs no password.
        environment.remove("ISC_PASSWORD");
        StartProgram(db.ConnectionName());
    }

    static constexpr int RefusedWrite = 40000;

    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
};

enum class TWhen { WhileThePassRuns, WithTheErrorBoxUp };

struct TEndCase
{
    const char* name;
    int signal;
    TWhen when;
};

void PrintTo(const TEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndRequestDuringAPress : public EndRequest, public testing::WithParamInterface<TEndCase>
{
};

// The products given barcodes, as committed: always a key-order prefix of
// the placeholder products 1, 2, 3...
long CommittedPrefix(const TTestDatabase& db)
{
    const long written = std::stol(*db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA <> '" + Placeholder + "'"));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA <> '" + Placeholder +
                        "' AND CODIGO > " + std::to_string(written)),
              "0") << "not a key-order prefix";
    return written;
}

TEST_P(EndRequestDuringAPress, EndsTheProgramWithTheWrittenRowsDurable)
{
    PressOk();
    if (GetParam().when == TWhen::WhileThePassRuns) {
        QDeadlineTimer deadline(30000);
        while (!EngineLoaded() && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_TRUE(EngineLoaded()) << "the press did not connect";
    } else {
        ASSERT_FALSE(WindowNamed("^Atualizabarras$").empty()) << "no error box";
    }

    ::kill(static_cast<pid_t>(program.processId()), GetParam().signal);

    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const long written = CommittedPrefix(db);
    if (GetParam().when == TWhen::WithTheErrorBoxUp) {
        // The pass had gone on to the refusal: every write before it is
        // durable, the refused row's edit was dropped.
        EXPECT_EQ(written, RefusedWrite - 1);
    } else {
        // Cancelled where it was: what it wrote is durable, and it never
        // reached the refusal.
        EXPECT_LT(written, RefusedWrite - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestDuringAPress,
                         testing::Values(TEndCase{"SIGTERM_WhileThePassRuns", SIGTERM, TWhen::WhileThePassRuns},
                                         TEndCase{"SIGINT_WhileThePassRuns", SIGINT, TWhen::WhileThePassRuns},
                                         TEndCase{"SIGTERM_WithTheErrorBoxUp", SIGTERM, TWhen::WithTheErrorBoxUp}),
                         [](const testing::TestParamInfo<TEndCase>& info) { return std::string(info.param.name); });

// A few products to give barcodes to, and the program started on them.
class EndRequestBeforeAnyPress : public ProgramOnADisplay
{
protected:
    void SetUp() override
    {
        db.LoadFixture("produto.sql");
        db.LoadFixture("produto_write_guard.sql");
        db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder));
        // The embedded engine needs no password.
        environment.remove("ISC_PASSWORD");
        StartProgram(db.ConnectionName());
    }

    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
};

TEST_F(EndRequestBeforeAnyPress, TheProgramEndsWritingNothing)
{
    ASSERT_FALSE(WindowNamed("^Atualiza").empty());

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);

    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(UpdatesTried(db), 0);
}

// A catalogue on the test server whose product HeldCodigo another user
// holds: the pass writes the groups before it, then waits for the row.
class InALockWait : public ProgramOnADisplay
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db.emplace(TTestDatabase::CreateOnServer(dir / "produto.fdb"));
        db->LoadFixture("produto.sql");
        db->LoadFixture("produto_write_guard.sql");
        db->ExecuteScript("SET TERM ^;\n"
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN\n"
                          "  WHILE (i <= " + std::to_string(Products) + ") DO BEGIN\n"
                          "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (:i, 1, '0000000000000');\n"
                          "    i = i + 1;\n"
                          "  END\n"
                          "END^\n"
                          "SET TERM ;^\n");
        // A till holding the product open: changed and not yet committed.
        other.emplace(db->ConnectionName(),
                      std::vector<std::string>{"UPDATE PRODUTO SET NOME = 'alterado' WHERE CODIGO = " +
                                               std::to_string(HeldCodigo)});
    }

    // Once the pass has reached the held row: every update before it tried.
    void WaitForTheLockWait()
    {
        QDeadlineTimer deadline(60000);
        while (UpdatesTried(*db) < HeldCodigo - 1 && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_GE(UpdatesTried(*db), HeldCodigo - 1) << "the pass did not reach the held row";
    }

    // Ended while the other user still holds the row: the cancel, not the
    // row's release, ended the pass. What it wrote is durable, a key-order
    // prefix before the held row.
    long ExpectCancelledBeforeTheHeldRow()
    {
        const long written = CommittedPrefix(*db);
        EXPECT_LT(written, HeldCodigo);
        other.reset();
        return written;
    }

    static constexpr int Products = 3000;
    static constexpr int HeldCodigo = 2500;

    std::optional<TTestDatabase> db;
    std::optional<TOtherTransaction> other;
};

enum class TEnd { Sigterm, Sigint, WindowClosed };

struct TLockWaitEnd
{
    const char* name;
    TEnd end;
};

class EndOfTheProgramInALockWait : public InALockWait, public testing::WithParamInterface<TLockWaitEnd>
{
};

TEST_P(EndOfTheProgramInALockWait, CancelsThePassCommitsAndEnds)
{
    StartProgram(db->ConnectionName());
    PressOk();
    ASSERT_FALSE(WaitForTheDialog().empty());
    WaitForTheLockWait();

    QElapsedTimer since;
    since.start();
    switch (GetParam().end) {
    case TEnd::Sigterm:
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        break;
    case TEnd::Sigint:
        ::kill(static_cast<pid_t>(program.processId()), SIGINT);
        break;
    case TEnd::WindowClosed:
        CloseTheMainWindow();
        break;
    }

    ExpectEndedSoon(since, GetParam().name);
    EXPECT_EQ(program.exitCode(), 0);
    ExpectCancelledBeforeTheHeldRow();
}

INSTANTIATE_TEST_SUITE_P(Ends, EndOfTheProgramInALockWait,
                         testing::Values(TLockWaitEnd{"SIGTERM", TEnd::Sigterm}, TLockWaitEnd{"SIGINT", TEnd::Sigint},
                                         TLockWaitEnd{"WindowClosedWithTheDialogUp", TEnd::WindowClosed}),
                         [](const testing::TestParamInfo<TLockWaitEnd>& info) { return std::string(info.param.name); });

// A press connecting to a server that never answers, the program then
// closed: the attach left behind must not keep the process alive.
class ClosedWhileConnecting : public ProgramOnADisplay
{
protected:
    TSilentServer silent;
};

TEST_F(ClosedWhileConnecting, BeforeTheDialogTheProgramEndsAtOnce)
{
    StartProgram(silent.DatabaseName("/dados/loja.fdb"));
    PressOk();

    QElapsedTimer since;
    since.start();
    CloseTheMainWindow();

    ExpectEndedSoon(since, "window closed while connecting");
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(ClosedWhileConnecting, AfterACancelledConnectTheProgramEndsAtOnce)
{
    StartProgram(silent.DatabaseName("/dados/loja.fdb"));
    PressOk();
    const std::string dialog = WaitForTheDialog();
    ASSERT_FALSE(dialog.empty());
    RunHelper("xdotool", {"key", "--window", QString::fromStdString(dialog), "Escape"}, environment);
    // The dialog goes once the attach is abandoned.
    QDeadlineTimer deadline(30000);
    while (!RunHelper("xdotool", {"search", "--onlyvisible", "--name", "^Atualizando"}, environment, 30000, false).empty() &&
           !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_FALSE(deadline.hasExpired()) << "Esc did not cancel the connect";
    // The cancel's message, "Cancelado: 0 ...", read and closed.
    // A window found may be gone by the time the key is sent: the search
    // and the key go again until no box is left.
    ASSERT_FALSE(WindowNamed("^Atualizabarras$").empty());
    QDeadlineTimer boxGone(30000);
    for (std::string box;
         !(box = RunHelper("xdotool", {"search", "--onlyvisible", "--name", "^Atualizabarras$"}, environment, 30000,
                           false))
              .empty() &&
         !boxGone.hasExpired();) {
        RunHelper("xdotool", {"key", "--window", QString::fromStdString(box.substr(0, box.find('\n'))), "Return"},
                  environment, 30000, false);
        QThread::msleep(50);
    }
    ASSERT_FALSE(boxGone.hasExpired()) << "the cancel's message did not close";

    QElapsedTimer since;
    since.start();
    CloseTheMainWindow();

    ExpectEndedSoon(since, "window closed after a cancelled connect");
    EXPECT_EQ(program.exitCode(), 0);
}

// The program run from a script: no window, the message on standard output.
class ScriptRun : public InALockWait
{
protected:
    void StartScriptRun(const std::string& databaseName)
    {
        environment.remove("DISPLAY");
        StartProgram(databaseName, {"--sem-janela"});
    }
};

TEST_F(ScriptRun, CtrlCInALockWaitCancelsCommitsAndSaysHowMuch)
{
    StartScriptRun(db->ConnectionName());
    WaitForTheLockWait();

    QElapsedTimer since;
    since.start();
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);

    ExpectEndedSoon(since, "SIGINT to a script run in a lock wait");
    EXPECT_EQ(program.exitCode(), 130);
    const long written = ExpectCancelledBeforeTheHeldRow();
    EXPECT_EQ(program.readAllStandardOutput().toStdString(),
              QString::fromUtf8("Cancelado: %1 código(s) de barras gravado(s). Os demais produtos continuam com o "
                                "código 0000000000000.\n")
                  .arg(written)
                  .toStdString());
}

TEST_F(ScriptRun, CtrlCInALockWaitLeavesAListAndLabelsOfTheRowsCommitted)
{
    environment.remove("DISPLAY");
    StartProgram(db->ConnectionName(), {"--sem-janela", "--lista", "dados.csv", "--etiquetas", "etiquetas.pdf"});
    WaitForTheLockWait();

    ::kill(static_cast<pid_t>(program.processId()), SIGINT);

    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 130);
    const long written = ExpectCancelledBeforeTheHeldRow();
    EXPECT_GT(written, 0);
    std::string list = "\xEF\xBB\xBF" "CODIGO;FILIAL;CODIGOBARRA\n";
    for (long codigo = 1; codigo <= written; ++codigo)
        list += std::to_string(codigo) + ";1;" + ExpectedBarcode(static_cast<int>(codigo)) + "\n";
    EXPECT_EQ(FileBytes(dir / "dados.csv"), list);
    // The labels hold the list's rows, in its order.
    std::vector<std::string> labels;
    for (long codigo = 1; codigo <= written; ++codigo)
        labels.push_back("EAN-13:" + ExpectedBarcode(static_cast<int>(codigo)));
    EXPECT_EQ(ScannedLabels(dir / "etiquetas.pdf", DefaultLabelSheet(), 1, labels.size()), labels);
    EXPECT_NE(program.readAllStandardOutput().toStdString().find(std::to_string(written) +
                                                                 " etiqueta(s) gravada(s) em etiquetas.pdf.\n"),
              std::string::npos);
}

TEST_F(ScriptRun, SigtermOnAFrozenLinkAbandonsTheConnectionAndEnds)
{
    const auto stallable = CreateStallableProdutoOnServer(dir / "stallable.fdb", 8);
    TTcpRelay relay;
    QElapsedTimer since;
    {
        // The link stops carrying packets while the fifth write waits. The
        // stall is in place before the program starts, which could
        // otherwise write every row first.
        TWriteStall stall(stallable, 5, [&] {
            relay.Freeze();
            since.start();
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        });
        environment.remove("DISPLAY");
        StartProgram("localhost/" + std::to_string(relay.Port()) + ":" + (dir / "stallable.fdb").string(),
                     {"--sem-janela", "--etiquetas", "etiquetas.pdf"});
        ExpectEndedSoon(since, "SIGTERM to a script run on a frozen link");
        EXPECT_TRUE(stall.ActionRan());
    }
    EXPECT_EQ(program.exitCode(), 143);
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_NE(err.find(
                  QString::fromUtf8("Cancelado: o banco de dados não respondeu, e a conexão foi abandonada. Os códigos "
                                    "de barras gravados neste toque em Ok foram desfeitos; o próximo Ok recomeça.\n")
                      .toStdString()),
              std::string::npos);
    // Nothing committed, nothing printed, and the user told why.
    EXPECT_NE(err.find("As etiquetas n\xC3\xA3o foram gravadas em etiquetas.pdf: a conex\xC3\xA3o com o banco de dados "
                       "foi perdida.\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "etiquetas.pdf"));
    relay.Thaw();
    EXPECT_EQ(CommittedBarcodes(stallable).front()[2], Placeholder);
}

// An end request while the press still connects (a server that does not
// answer the attach): a cancel like any other, whose message says that
// none was written, on standard output, with the signal's status.
struct TConnectingEnd
{
    const char* name;
    int signal;
};

class EndRequestWhileConnecting : public testing::TestWithParam<TConnectingEnd>
{
};

TEST_P(EndRequestWhileConnecting, SaysCanceladoWithNoneWritten)
{
    TTempDir dir;
    TSilentServer silent;
    WriteFile(dir / "tovarind.txt", silent.DatabaseName("/dados/loja.fdb") + "\n");
    QProcess program;
    ASSERT_TRUE(StartScript(program, dir.Path(), {"--sem-janela"}));
    ASSERT_TRUE(silent.WaitForClient(60000)) << "the program never connected";

    ::kill(static_cast<pid_t>(program.processId()), GetParam().signal);

    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + GetParam().signal);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(),
              QString::fromUtf8("Cancelado: 0 código(s) de barras gravado(s). Os demais produtos continuam com o "
                                "código 0000000000000.\n")
                  .toStdString());
    EXPECT_EQ(program.readAllStandardError().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestWhileConnecting,
                         testing::Values(TConnectingEnd{"SIGTERM", SIGTERM}, TConnectingEnd{"SIGINT", SIGINT}),
                         [](const testing::TestParamInfo<TConnectingEnd>& info) { return std::string(info.param.name); });

struct TLostOutput
{
    const char* name;
    const char* shellRedirection;
};

class MessageThatCannotBeWritten : public InALockWait, public testing::WithParamInterface<TLostOutput>
{
};

TEST_P(MessageThatCannotBeWritten, IsAFailure)
{
    other.reset(); // nothing held: the pass runs to its end
    WriteFile(dir / "tovarind.txt", db->ConnectionName() + "\n");
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    shell.start("/bin/sh", {"-c", QString("exec \"$0\" --sem-janela %1").arg(GetParam().shellRedirection), ProgramPath()});
    ASSERT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 1);
    // The pass itself ended and kept its work.
    EXPECT_EQ(CommittedPrefix(*db), Products);
}

INSTANTIATE_TEST_SUITE_P(Outputs, MessageThatCannotBeWritten,
                         testing::Values(TLostOutput{"StandardOutputFull", ">/dev/full"},
                                         TLostOutput{"StandardOutputClosed", ">&-"}),
                         [](const testing::TestParamInfo<TLostOutput>& info) { return std::string(info.param.name); });
}
