// What the next press of Ok finds: the table as it is when the press starts,
// with what other users committed since the last press, and a pass that
// carries on wherever a cancel of the last press landed.

#include "Ean13Check.h"
#include "OtherTransaction.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TcpRelay.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

std::string Products(int first, int last)
{
    std::string script;
    for (int codigo = first; codigo <= last; ++codigo)
        script += InsertProduto(codigo, 1, Placeholder);
    return script;
}

// Every product committed with the barcode its code gives.
void ExpectEveryProductWithItsBarcode(const TTestDatabase& db, std::size_t products)
{
    const auto rows = CommittedBarcodes(db);
    EXPECT_EQ(rows.size(), products);
    for (const auto& row : rows)
        EXPECT_EQ(row[2], ExpectedBarcode(std::stoi(*row[0]))) << "CODIGO " << *row[0];
}

long GivenBarcodes(const TTestDatabase& db)
{
    long given = 0;
    for (const auto& row : CommittedBarcodes(db))
        given += row[2] == ExpectedBarcode(std::stoi(*row[0]));
    return given;
}

TTestDatabase NewDatabase(bool onServer, const std::filesystem::path& file)
{
    if (onServer)
        return TTestDatabase::CreateOnServer(file);
    return TTestDatabase::CreateEmbedded(file);
}

// ---- Another user's changes between two presses ---------------------------

class BetweenTwoPresses : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            REQUIRE_TEST_SERVER();
        db.emplace(NewDatabase(GetParam(), dir / "produto.fdb"));
        db->LoadFixture("produto.sql");
        db->LoadFixture("produto_write_guard.sql");
        db->ExecuteScript(Products(1, 6));
        WriteFile(dir / "tovarind.txt", db->ConnectionName() + "\r\n");
    }

    TTempDir dir;
    TCurrentDirectory cwd{dir.Path()};
    std::optional<TTestDatabase> db;
    TShellUnderTest shell;
};

TEST_P(BetweenTwoPresses, TheNextPressSeesWhatAnotherUserCommittedAndAnUnchangedTableGetsNoWrite)
{
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    ExpectEveryProductWithItsBarcode(*db, 6);

    // Another user, on a connection of their own (embedded: in this same
    // process), adds two products and resets two others to the placeholder.
    db->ExecuteScript(Products(7, 8) + "UPDATE PRODUTO SET CODIGOBARRA = '" + Placeholder +
                      "' WHERE CODIGO IN (2, 5);\n");
    const long updatesBefore = UpdatesTried(*db);

    shell.ForgetShown();
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    ExpectEveryProductWithItsBarcode(*db, 8);
    EXPECT_EQ(UpdatesTried(*db), updatesBefore + 4);

    // Nobody changed the table since: the press reads it and writes nothing.
    shell.ForgetShown();
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_EQ(UpdatesTried(*db), updatesBefore + 4);
    ExpectEveryProductWithItsBarcode(*db, 8);
}

INSTANTIATE_TEST_SUITE_P(Where, BetweenTwoPresses, testing::Bool(), EmbeddedOrServerName);

// ---- The press after a cancel ----------------------------------------------

// What a case works with: its database, the relay the window reaches a
// server database through, and another user's transaction when it needs one.
struct TMomentWorld
{
    const TTestDatabase& db;
    TTcpRelay& relay;
    std::optional<TOtherTransaction> other;
};

// One moment of a press, made to last until the press is cancelled.
struct TCancelMoment
{
    const char* name;
    bool onServer;
    std::string catalogue; // PRODUTO, its products, and what the moment needs
    std::size_t products;  // in the table once prepared
    std::function<void(TMomentWorld&)> prepare;      // just before the press
    std::function<bool(const TForm1&)> reached;      // the press is in the moment: cancel now
    std::function<void(TMomentWorld&)> atCancel;     // as the cancel is asked for
    std::function<void(TMomentWorld&)> release;      // after the press: what made the moment last ends
    std::function<void(const TForm1&, const std::vector<std::string>& shown)> landed; // the cancel ended the moment
};

const auto Nothing = [](TMomentWorld&) {};

QString DialogText(const TForm1& form)
{
    const auto* text = form.findChild<QLabel*>("progressText");
    return text && text->isVisible() ? text->text() : QString();
}

bool Waiting(const TForm1& form)
{
    return DialogText(form).contains(WaitingLine);
}

constexpr int Few = 10;

std::vector<TCancelMoment> CancelMoments()
{
    return {
        {"the connect", true, MinimalProdutoTable + Products(1, Few), Few,
         // The relay leaves the attach unanswered, as a server that does not answer.
         [](TMomentWorld& world) { world.relay.Hold(); },
         [](const TForm1& form) { return !form.IBDatabase1.AttachingTo().empty(); }, Nothing,
         [](TMomentWorld& world) { world.relay.Restore(); },
         [](const TForm1& form, const std::vector<std::string>& shown) {
             EXPECT_EQ(shown, std::vector<std::string>{CancelledMessage(0)});
             EXPECT_FALSE(form.IBDatabase1.Connected());
         }},
        {"a read", false,
         SlowReadCatalogue(),
         3,
         [](TMomentWorld& world) { SetSequence(world.db, "G_SLOW_READ", 1); },
         [](const TForm1& form) { return form.Produto.RowsRead() == 1 && Waiting(form); }, Nothing,
         [](TMomentWorld& world) { SetSequence(world.db, "G_SLOW_READ", 0); },
         [](const TForm1& form, const std::vector<std::string>&) {
             // The first product was given its barcode as the fetch of the
             // second failed, and that fetch never ended.
             EXPECT_EQ(form.Produto.RowsRead(), 1u);
             EXPECT_EQ(form.Produto.RowsWritten(), 1u);
         }},
        {"a grouped write", false,
         MinimalProdutoTable + Products(1, Few) +
             "CREATE SEQUENCE G_BUSY_WRITE;\n"
             "SET TERM ^;\n"
             // A write with work of its own to do, as long as the sequence says.
             "CREATE TRIGGER PRODUTO_BUSY_WRITE FOR PRODUTO ACTIVE BEFORE UPDATE AS\n"
             "  DECLARE n INTEGER = 0;\n"
             "BEGIN\n"
             "  WHILE (GEN_ID(G_BUSY_WRITE, 0) = 1) DO n = n + 1;\n"
             "END^\n"
             "SET TERM ;^\n",
         Few,
         [](TMomentWorld& world) { SetSequence(world.db, "G_BUSY_WRITE", 1); },
         [](const TForm1& form) { return form.Produto.RowsRead() == std::uint64_t{Few} && Waiting(form); }, Nothing,
         [](TMomentWorld& world) { SetSequence(world.db, "G_BUSY_WRITE", 0); },
         [](const TForm1& form, const std::vector<std::string>& shown) {
             // A cancelled statement is undone whole: the group wrote nothing.
             EXPECT_EQ(form.Produto.RowsWritten(), 0u);
             EXPECT_EQ(shown, std::vector<std::string>{CancelledMessage(0)});
         }},
        {"a lock wait", true, MinimalProdutoTable + Products(1, Few), Few,
         // A till holds product 5, changed and not committed.
         [](TMomentWorld& world) {
             world.other.emplace(world.db.ConnectionName(),
                                 std::vector<std::string>{"UPDATE PRODUTO SET CODIGOBARRA = '7891234567895' WHERE CODIGO = 5"});
         },
         [](const TForm1& form) { return form.Produto.RowsRead() == std::uint64_t{Few} && Waiting(form); }, Nothing,
         [](TMomentWorld& world) { world.other->End(false); },
         [](const TForm1& form, const std::vector<std::string>& shown) {
             EXPECT_EQ(form.Produto.RowsWritten(), 0u);
             EXPECT_EQ(shown, std::vector<std::string>{CancelledMessage(0)});
         }},
        {"the commit", false,
         MinimalProdutoTable + Products(1, Few) +
             "CREATE SEQUENCE G_COMMIT_STALL;\n"
             "CREATE TABLE STALL (ID INTEGER);\n"
             "COMMIT;\n"
             "INSERT INTO STALL VALUES (1);\n"
             "SET TERM ^;\n"
             // Work done at every commit, as an audit trigger does: while
             // the sequence says so it updates a row another user holds, so
             // the commit waits for that user.
             "CREATE TRIGGER COMMIT_STALL ACTIVE ON TRANSACTION COMMIT AS\n"
             "BEGIN\n"
             "  IF (GEN_ID(G_COMMIT_STALL, 0) = 1) THEN\n"
             "    UPDATE STALL SET ID = ID;\n"
             "END^\n"
             "SET TERM ;^\n",
         Few,
         // The sequence first: its own commit must not wait.
         [](TMomentWorld& world) {
             SetSequence(world.db, "G_COMMIT_STALL", 1);
             world.other.emplace(world.db.ConnectionName(), std::vector<std::string>{"UPDATE STALL SET ID = 2"});
         },
         [](const TForm1& form) { return form.Produto.RowsWritten() == std::uint64_t{Few} && Waiting(form); },
         // The commit that ends the cancelled press must not wait in turn
         // (the row is still held): a sequence ignores transactions, so
         // this takes effect at once.
         [](TMomentWorld& world) { world.db.Scalar("SELECT GEN_ID(G_COMMIT_STALL, -1) FROM RDB$DATABASE"); },
         [](TMomentWorld& world) { world.other->End(false); },
         [](const TForm1& form, const std::vector<std::string>& shown) {
             // Every row was written; the commit did not end by itself, as
             // the row it waited for was held until after the press.
             EXPECT_EQ(form.Produto.RowsWritten(), std::uint64_t{Few});
             EXPECT_EQ(shown, std::vector<std::string>{CancelledMessage(Few)});
         }},
    };
}

// Generous: a cancel that does not reach the moment would leave the press
// waiting until what made the moment last ends.
constexpr std::chrono::seconds RescueAfter(60);

class PressAfterACancel : public testing::TestWithParam<TCancelMoment>
{
};

void PrintTo(const TCancelMoment& moment, std::ostream* out)
{
    *out << moment.name;
}

TEST_P(PressAfterACancel, CarriesOnToAcabouWithEveryProductRight)
{
    const TCancelMoment& moment = GetParam();
    if (moment.onServer)
        REQUIRE_TEST_SERVER();
    TTempDir dir;
    TCurrentDirectory cwd(dir.Path());
    const TTestDatabase db = NewDatabase(moment.onServer, dir / "produto.fdb");
    db.ExecuteScript(moment.catalogue);
    TTcpRelay relay;
    const std::string name =
        moment.onServer ? "localhost/" + std::to_string(relay.Port()) + ":" + (dir / "produto.fdb").string()
                        : db.ConnectionName();
    WriteFile(dir / "tovarind.txt", name + "\r\n");
    TMomentWorld world{db, relay, std::nullopt};
    TShellUnderTest shell;
    shell.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));
    moment.prepare(world);

    bool cancelled = false;
    bool rescued = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (cancelled || !moment.reached(*shell.form))
            return;
        cancelled = true;
        moment.atCancel(world);
        // Esc on the window, which the press takes as Cancelar.
        QTest::keyClick(shell.form.get(), Qt::Key_Escape);
    });
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        moment.release(world);
    });
    watch.start(20);
    rescue.start(RescueAfter);

    shell.PressOk();
    watch.stop();
    rescue.stop();

    ASSERT_TRUE(cancelled) << "the press ended before it reached the moment";
    ASSERT_FALSE(rescued) << "the cancel did not end the moment";
    moment.landed(*shell.form, ShownTexts(shell.Boxes()));
    EXPECT_FALSE(shell.application.Terminated());
    moment.release(world);
    if (!shell.Shown().empty()) {
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{CancelledMessage(GivenBarcodes(db))});
    }

    shell.ForgetShown();
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    ExpectEveryProductWithItsBarcode(db, moment.products);
}

// "the connect" runs as Moment_TheConnect.
std::string MomentName(const testing::TestParamInfo<TCancelMoment>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (*c == ' ') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Moment, PressAfterACancel, testing::ValuesIn(CancelMoments()), MomentName);
}
