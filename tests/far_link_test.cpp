#include "BuildPaths.h"
#include "DelayRelay.h"
#include "Ean13Check.h"
#include "ScriptRun.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "WriteStall.h"

#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// A far store's link: every packet takes a satellite's time each way, and
// the server answers all the same. A cancel there is the user's cancel,
// never taken for a frozen link.

namespace
{
using namespace std::chrono_literals;

// Several write groups' worth: some groups are written before the one the
// server holds (group sizes follow the engine's measured pace, so how many
// depends on the machine's load).
constexpr int FarLinkRows = 2 * 1000;
// Each way. A cancel that reaches the engine while a group waits there, its
// answer, and the ending's commit take four of these: longer than a near
// link's wait for a frozen one.
constexpr auto SatelliteDelay = 400ms;

// How many statements of the program the engine is running: none once a
// cancel has stopped the one that waited.
long ProgramStatementsRunning(const TTestDatabase& db)
{
    return std::stol(db.Scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1"
                               " AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                         .value_or("0"));
}

std::vector<TRow> FirstOfFarLinkRowsWritten(long written)
{
    std::vector<TRow> rows;
    for (int codigo = 1; codigo <= FarLinkRows; ++codigo)
        rows.push_back({std::to_string(codigo), "1", codigo <= written ? ExpectedBarcode(codigo) : Placeholder});
    return rows;
}
}

TEST(FarLink, CancelWhileTheServerAnswersSlowlyCommitsWhatWasWrittenAndSaysCancelado)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    const auto db = CreateStallableProdutoOnServer(dir / "produto.fdb", FarLinkRows);
    TDelayRelay relay(0ns, 3050);
    WriteFile(dir / "tovarind.txt",
              "localhost/" + std::to_string(relay.Port()) + ":" + (dir / "produto.fdb").string() + "\r\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    // Connected over a near link, by a press with nothing to write (the
    // groups keep their first size); then the link becomes a satellite's.
    db.ExecuteScript("UPDATE PRODUTO SET CODIGOBARRA = NULL;");
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    shell.ForgetShown();
    db.ExecuteScript("UPDATE PRODUTO SET CODIGOBARRA = '" + Placeholder + "';");
    relay.SetDelay(SatelliteDelay);

    // The second group waits on the server; Esc then, and the update goes
    // on only once the cancel has stopped it there.
    std::atomic<bool> stalled = false;
    TWriteStall stall(db, UpdatesTried(db) + 1500, [&] {
        stalled = true;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (ProgramStatementsRunning(db) > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
    });
    bool escaped = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* dialog = shell.form->findChild<QDialog*>("progressDialog");
        if (!stalled || escaped || !dialog || !dialog->isVisible())
            return;
        escaped = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    canceller.start(10);

    shell.PressOk();
    // The window's end commits and detaches over a near link again.
    relay.SetDelay(0ns);

    ASSERT_TRUE(stall.ActionRan());
    ASSERT_TRUE(escaped) << "the dialog never showed";
    // A cancel, not an abandoned link: the groups before the held one are
    // committed, and the message counts exactly them.
    const auto rows = CommittedBarcodes(db);
    long written = 0;
    while (written < FarLinkRows && rows[written][2] != Placeholder)
        ++written;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 1500) << "the held update was written";
    EXPECT_EQ(rows, FirstOfFarLinkRowsWritten(written));
    ExpectOnlyBox(shell, TBoxKind::Message, CancelledText(written));
}

// A far store's link that is also thin: a satellite's time each way, and
// one read of at most 64 KB each way every 300 ms. A read's answer takes
// seconds to come through, and the answer to a cancel sent meanwhile waits
// behind it: the cancel is answered all the same, late, and must end as the
// user's cancel, what was written committed, never as a frozen link.
namespace
{
constexpr int NarrowLinkRows = 30000;
constexpr auto NarrowLinkDelay = 300ms;
constexpr std::size_t NarrowLinkBytes = 64 * 1024;
constexpr auto NarrowLinkInterval = 300ms;

std::string CancelledLineOf(long written)
{
    return QString::fromUtf8("Cancelado: %1 código(s) de barras gravado(s). Os demais produtos continuam com o "
                             "código 0000000000000.\n")
        .arg(written)
        .toStdString();
}

// A catalogue of placeholders on the server, reached through the thin link.
struct TNarrowLinkStore
{
    TNarrowLinkStore()
    {
        db.LoadFixture("produto.sql");
        db.LoadFixture("produto_write_guard.sql");
        db.ExecuteScript("SET TERM ^;\n"
                         "EXECUTE BLOCK AS\n"
                         "  DECLARE i INTEGER = 1;\n"
                         "BEGIN\n"
                         "  WHILE (i <= " + std::to_string(NarrowLinkRows) + ") DO\n"
                         "  BEGIN\n"
                         "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (:i, 1, '0000000000000');\n"
                         "    i = i + 1;\n"
                         "  END\n"
                         "END^\n"
                         "SET TERM ;^\n");
        relay.SetPace(NarrowLinkBytes, NarrowLinkInterval);
        WriteFile(dir / "tovarind.txt",
                  "localhost/" + std::to_string(relay.Port()) + ":" + (dir / "produto.fdb").string() + "\n");
    }

    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateOnServer(dir / "produto.fdb");
    TDelayRelay relay{NarrowLinkDelay, 3050};
};

long BarcodesGiven(const TTestDatabase& db)
{
    return std::stol(*db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA <> '" + Placeholder + "'"));
}
}

struct TNarrowLinkCancel
{
    const char* name;
    int signal;
    int exitStatus;
};

class NarrowLink : public testing::TestWithParam<TNarrowLinkCancel>
{
};

TEST_P(NarrowLink, ACancelBehindALargeAnswerEndsAsCanceladoWithItsRowsCommitted)
{
    REQUIRE_TEST_SERVER();
    TNarrowLinkStore store;
    QProcess program;
    ASSERT_TRUE(StartScript(program, store.dir.Path(), {"--sem-janela", "--lista", "dados.csv"}));
    auto& relay = store.relay;
    const auto& db = store.db;
    const TTempDir& dir = store.dir;
    // The read's first answer is on its way, seconds long through the thin
    // pipe: the end request comes then.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (relay.LargeAnswers() == 0 && program.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(program.state(), QProcess::Running) << "the press ended before the end request";
    ::kill(static_cast<pid_t>(program.processId()), GetParam().signal);
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";

    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), GetParam().exitStatus) << err;
    EXPECT_EQ(err, "");
    const long given = BarcodesGiven(db);
    EXPECT_LT(given, NarrowLinkRows);
    EXPECT_EQ(out, CancelledLineOf(given));
    std::string list = "\xEF\xBB\xBF" "CODIGO;FILIAL;CODIGOBARRA\n";
    for (const TRow& row : CommittedBarcodes(db)) {
        if (row[2] != Placeholder)
            list += *row[0] + ";1;" + ExpectedBarcode(std::stoi(*row[0])) + "\n";
    }
    EXPECT_EQ(FileBytes(dir / "dados.csv"), list);
}

INSTANTIATE_TEST_SUITE_P(EndRequests, NarrowLink,
                         testing::Values(TNarrowLinkCancel{"SIGTERM", SIGTERM, 143},
                                         TNarrowLinkCancel{"SIGINT", SIGINT, 130}),
                         [](const testing::TestParamInfo<TNarrowLinkCancel>& info) {
                             return std::string(info.param.name);
                         });

// The same link frozen as the end request comes, after the large answers
// that tell its pace: the cancel is never answered, and the connection is
// abandoned all the same, the press's rows undone, whatever the backlog.
TEST(NarrowLink, FrozenAsTheEndRequestComesIsAbandonedAndNothingIsCommitted)
{
    REQUIRE_TEST_SERVER();
    TNarrowLinkStore store;
    QProcess program;
    ASSERT_TRUE(StartScript(program, store.dir.Path(), {"--sem-janela"}));
    auto& relay = store.relay;
    const auto& db = store.db;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (UpdatesTried(db) == 0 && program.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(program.state(), QProcess::Running) << "the press ended before the end request";
    relay.Freeze();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";

    EXPECT_EQ(program.exitCode(), 143);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
    EXPECT_NE(program.readAllStandardError().toStdString().find(
                  QString::fromUtf8("Cancelado: o banco de dados não respondeu, e a conexão foi abandonada.")
                      .toStdString()),
              std::string::npos);
    EXPECT_EQ(BarcodesGiven(db), 0);
}
