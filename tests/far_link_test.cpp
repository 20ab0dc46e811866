#include "DelayRelay.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "WriteStall.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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
