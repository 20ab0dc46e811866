#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TcpRelay.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "WriteStall.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int Rows = 8;

// Eight placeholder products on the test server, which the window reaches
// through a relay the test can cut and restore: to the client, a cut relay
// is a server that went down.
class LostConnection : public testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db.emplace(CreateStallableProdutoOnServer(dir / "produto.fdb", Rows));
        WriteFile(dir / "tovarind.txt", ThroughRelay() + "\r\n");
    }

    std::string ThroughRelay() const
    {
        return "localhost/" + std::to_string(relay.Port()) + ":" + (dir / "produto.fdb").string();
    }

    static std::vector<TRow> Barcodes(bool written) { return FirstBarcodes(written ? Rows : 0); }
    // The first `written` products with their barcodes, the others without.
    static std::vector<TRow> FirstBarcodes(long written)
    {
        std::vector<TRow> rows;
        for (int codigo = 1; codigo <= Rows; ++codigo)
            rows.push_back({std::to_string(codigo), "1", codigo <= written ? ExpectedBarcode(codigo) : Placeholder});
        return rows;
    }

    void PressRefusedAt(long update)
    {
        SetSequence(*db, "G_REFUSE_AT", update);
        shell.PressOk();
        SetSequence(*db, "G_REFUSE_AT", 0);
        ExpectOnlyBoxContaining(shell, TBoxKind::Error, RefusalText);
        shell.ForgetShown();
    }

    TTempDir dir;
    TCurrentDirectory cwd{dir.Path()};
    std::optional<TTestDatabase> db;
    TTcpRelay relay;
    TShellUnderTest shell;
};

struct TLoss
{
    const char* name;
    long refusedUpdate;  // refused on a first press; 0 for none
    long cutDuring;      // the server goes while this update waits on it; 0: between two presses
    bool serverIsBack;   // by the next press
    // Durable when the server goes: a press that reaches the server first
    // commits what the refused press wrote before it.
    long committedBeforeTheCut;
};

void PrintTo(const TLoss& loss, std::ostream* out)
{
    *out << loss.name;
}

class ServerGoes : public LostConnection, public testing::WithParamInterface<TLoss>
{
};

TEST_P(ServerGoes, TheNextPressStartsAfreshAndNoWriteOfTheLostTransactionIsKept)
{
    const TLoss& loss = GetParam();
    if (loss.refusedUpdate != 0)
        PressRefusedAt(loss.refusedUpdate);
    if (loss.cutDuring != 0) {
        TWriteStall stall(*db, loss.cutDuring, [&] { relay.Cut(); });
        shell.PressOk();
        ASSERT_TRUE(stall.ActionRan());
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"error: Error reading data from the connection."});
    } else {
        relay.Cut();
    }
    shell.ForgetShown();
    // Whatever the lost transaction had written went with the server's end
    // of the connection.
    EXPECT_EQ(CommittedBarcodes(*db), FirstBarcodes(loss.committedBeforeTheCut));
    const long updatesBefore = UpdatesTried(*db);

    if (loss.serverIsBack) {
        relay.Restore();
        shell.PressOk();
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
        EXPECT_FALSE(shell.application.Terminated());
        EXPECT_EQ(CommittedBarcodes(*db), Barcodes(true));
        // Every row not yet durable written again, those of the lost
        // transaction included.
        EXPECT_EQ(UpdatesTried(*db), updatesBefore + Rows - loss.committedBeforeTheCut);
        return;
    }

    shell.PressOk();
    ExpectEndedOnAnInvalidFile(shell, ThroughRelay());
    shell.DestroyWindow();
    EXPECT_EQ(CommittedBarcodes(*db), FirstBarcodes(loss.committedBeforeTheCut));

    // Started again once the server is back, the program does the whole job.
    relay.Restore();
    TShellUnderTest restarted;
    restarted.PressOk();
    EXPECT_EQ(ShownTexts(restarted.Boxes()), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedBarcodes(*db), Barcodes(true));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerGoes,
    testing::Values(TLoss{"DuringAWrite_BackByTheNextPress", 0, 5, true, 0},
                    TLoss{"DuringAWrite_StillDownAtTheNextPress", 0, 5, false, 0},
                    TLoss{"DuringTheRetryOfARefusedWrite_BackByTheNextPress", 4, 5, true, 3},
                    TLoss{"DuringTheRetryOfARefusedWrite_StillDownAtTheNextPress", 4, 5, false, 3},
                    TLoss{"AfterARefusedWrite_BackByTheNextPress", 4, 0, true, 0},
                    TLoss{"AfterARefusedWrite_StillDownAtTheNextPress", 4, 0, false, 0}),
    [](const testing::TestParamInfo<TLoss>& info) { return std::string(info.param.name); });

TEST_F(LostConnection, AServerRestartedBetweenTwoPassesIsReconnectedByTheNextPress)
{
    shell.PressOk();
    EXPECT_EQ(CommittedBarcodes(*db), Barcodes(true));
    db->ExecuteScript(InsertProduto(0, 1, Placeholder));
    relay.Cut();
    relay.Restore();

    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), (std::vector<std::string>{"message: Acabou", "message: Acabou"}));
    EXPECT_EQ(db->Scalar("SELECT CODIGOBARRA FROM PRODUTO WHERE CODIGO = 0"), ExpectedBarcode(0));
}

TEST_F(LostConnection, AnAttachmentEndedByTheAdministratorIsReconnectedByTheNextPress)
{
    PressRefusedAt(4);
    db->ExecuteScript("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                      " AND MON$SYSTEM_FLAG = 0;");
    EXPECT_EQ(CommittedBarcodes(*db), Barcodes(false));

    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedBarcodes(*db), Barcodes(true));
}

TEST_F(LostConnection, CancelOnAFrozenLinkAbandonsTheConnectionAndTheNextPressStartsAfresh)
{
    // The link stops carrying packets while the fifth write waits: the
    // server answers, the answer never arrives, nor does a cancel.
    std::atomic<bool> frozen = false;
    TWriteStall stall(*db, 5, [&] {
        relay.Freeze();
        frozen = true;
    });
    QElapsedTimer sinceCancel;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* dialog = shell.form->findChild<QDialog*>("progressDialog");
        if (!frozen || !dialog || !dialog->isVisible() || sinceCancel.isValid())
            return;
        sinceCancel.start();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    canceller.start(20);

    shell.PressOk();

    ASSERT_TRUE(stall.ActionRan());
    ASSERT_TRUE(sinceCancel.isValid()) << "the dialog never showed";
    std::cout << "[ figure ] Esc on a frozen link: the box " << sinceCancel.elapsed() << " ms after it" << std::endl;
    ExpectOnlyBox(shell, TBoxKind::Error,
                  QString::fromUtf8("Cancelado: o banco de dados não respondeu, e a conexão foi abandonada. Os códigos de "
                                    "barras gravados neste toque em Ok foram desfeitos; o próximo Ok recomeça."));
    EXPECT_TRUE(shell.form->Button1->isEnabled());
    shell.ForgetShown();
    relay.Thaw();
    EXPECT_EQ(CommittedBarcodes(*db), Barcodes(false));

    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedBarcodes(*db), Barcodes(true));
}
}
