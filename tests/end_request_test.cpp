// Ending the built program from outside, as logout or shutdown does: the
// real executable on a virtual X display (Xvfb, the only way another
// process can press its button), Ok pressed with xdotool, then a real
// SIGTERM or SIGINT sent to it.

#include "ProdutoRows.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A helper program's output, or a failure when it does not finish in time.
std::string RunHelper(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs = 30000)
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
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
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

class EndRequest : public testing::Test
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
        WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\r\n");
        ASSERT_FALSE(display.Name().isEmpty());

        environment.insert("DISPLAY", display.Name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // The embedded engine needs no password.
        environment.remove("ISC_PASSWORD");
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        program.start(PROGRAM_PATH, {});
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
        const std::string window = WindowNamed("^Atualiza");
        ASSERT_FALSE(window.empty());
        const std::string geometry = RunHelper("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(window)},
                                               environment);
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(geometry.c_str(), "WINDOW=%*d\nX=%d\nY=%d", &x, &y), 2) << geometry;
        // No window manager: the client area starts at the window position.
        // The button's centre, from Unit1.ui.
        RunHelper("xdotool", {"mousemove", QString::number(x + 232 + 37), QString::number(y + 160 + 12), "click", "1"},
                  environment);
    }

    // The press has connected once the engine is in the program: from then
    // on the engine's own signal handlers are installed too.
    bool EngineLoaded() const
    {
        QFile maps(QString("/proc/%1/maps").arg(program.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libEngine12");
    }

    static constexpr int RefusedWrite = 40000;

    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    TVirtualDisplay display;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess program;
};

enum class TWhen { WhileThePassRuns, WithTheErrorBoxUp };

struct TEndCase
{
    const char* name;
    int signal;
    TWhen when;
};

class EndRequestDuringAPress : public EndRequest, public testing::WithParamInterface<TEndCase>
{
};

TEST_P(EndRequestDuringAPress, TakesEffectWhenThePressReturnsAndTheWrittenRowsAreDurable)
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
    // Every write before the refused one is durable: the pass went on to
    // the refusal, and the window's end committed them. The refused row's
    // edit was dropped.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA <> '" + Placeholder + "'"),
              std::to_string(RefusedWrite - 1));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA <> '" + Placeholder +
                        "' AND CODIGO >= " + std::to_string(RefusedWrite)),
              "0");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestDuringAPress,
                         testing::Values(TEndCase{"SIGTERM_WhileThePassRuns", SIGTERM, TWhen::WhileThePassRuns},
                                         TEndCase{"SIGINT_WhileThePassRuns", SIGINT, TWhen::WhileThePassRuns},
                                         TEndCase{"SIGTERM_WithTheErrorBoxUp", SIGTERM, TWhen::WithTheErrorBoxUp}),
                         [](const testing::TestParamInfo<TEndCase>& info) { return std::string(info.param.name); });

TEST_F(EndRequest, BeforeAnyPressTheProgramEndsWritingNothing)
{
    ASSERT_FALSE(WindowNamed("^Atualiza").empty());

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);

    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(UpdatesTried(db), 0);
}
}
