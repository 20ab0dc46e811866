// A press of Ok while the window stays alive: the work runs off the window's
// thread, a progress dialog tells what it is doing, and Cancelar stops it.

#include "Ean13Check.h"
#include "OtherTransaction.h"
#include "ProdutoRows.h"
#include "PressProgress.h"
#include "QStringPrinter.h"
#include "RecordingMessageBoxes.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "SilentServer.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>


#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

const std::string OtherBarcode = "7891234567895";
const QString DialogCaption = QString::fromUtf8("Atualizando códigos de barras");

// What the window and its progress dialog showed at one moment.
struct TSnapshot
{
    bool okEnabled = true;
    bool waitCursor = false;
    bool dialogVisible = false;
    bool dialogOverWindow = false; // a window of its own, kept above the main window
    QString dialogCaption;
    QString dialogText;
    int barMaximum = 0; // 0: a busy bar
    int barValue = -1;
};

TSnapshot Look(const TForm1& form)
{
    TSnapshot seen;
    seen.okEnabled = form.Button1->isEnabled();
    seen.waitCursor = form.cursor().shape() == Qt::WaitCursor;
    if (const auto* dialog = form.findChild<QDialog*>("progressDialog")) {
        seen.dialogVisible = dialog->isVisible();
        seen.dialogOverWindow = dialog->isWindow() && dialog->parentWidget() == &form;
        seen.dialogCaption = dialog->windowTitle();
        if (const auto* text = dialog->findChild<QLabel*>("progressText"))
            seen.dialogText = text->text();
        if (const auto* bar = dialog->findChild<QProgressBar*>("progressBar")) {
            seen.barMaximum = bar->maximum();
            seen.barValue = bar->value();
        }
    }
    return seen;
}

// "Produtos lidos: N" and "Códigos de barras gravados: M" read back from the
// dialog's text.
std::optional<std::pair<long, long>> Counts(const QString& text)
{
    const QStringList lines = text.split('\n');
    if (lines.size() < 2 || !lines[0].startsWith("Produtos lidos: ") ||
        !lines[1].startsWith(QString::fromUtf8("Códigos de barras gravados: ")))
        return std::nullopt;
    return std::pair{lines[0].section(": ", 1).toLong(), lines[1].section(": ", 1).toLong()};
}

// "Códigos de barras gravados: N de T", when the products were counted first.
std::optional<std::pair<long, long>> WrittenOfTotal(const QString& text)
{
    const QString line = text.split('\n')[0];
    const QString prefix = QString::fromUtf8("Códigos de barras gravados: ");
    if (!line.startsWith(prefix) || !line.contains(" de "))
        return std::nullopt;
    const QStringList numbers = line.mid(prefix.size()).split(" de ");
    return std::pair{numbers[0].toLong(), numbers[1].toLong()};
}

void ClickCancel(TForm1& form)
{
    auto* dialog = form.findChild<QDialog*>("progressDialog");
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QString("Cancelar"));
    cancel->click();
}

void PressEsc(TForm1& form)
{
    auto* dialog = form.findChild<QDialog*>("progressDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Looks at the window every 20 ms from a timer on the window's thread
// while a press runs, and does what the test asks at a moment it chooses.
class TWatcher
{
public:
    // `act` sees every snapshot and the time since the press began; it
    // returns true once it has done its part.
    explicit TWatcher(TForm1& form, std::function<bool(const TSnapshot&, Clock::duration)> act = nullptr)
        : form_(form), act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            snapshots.push_back(Look(form_));
            if (act_ && !acted && act_(snapshots.back(), Clock::now() - start_))
                acted = true;
        });
    }

    void Press()
    {
        start_ = Clock::now();
        timer_.start(20);
        form_.Button1->click();
        timer_.stop();
    }

    std::vector<TSnapshot> snapshots;
    bool acted = false;

private:
    TForm1& form_;
    std::function<bool(const TSnapshot&, Clock::duration)> act_;
    QTimer timer_;
    Clock::time_point start_;
};

// Message boxes that also note whether the progress dialog was still up and
// what it said last, at the moment each box was shown, and how many
// snapshots a watcher had taken by then.
class TBoxesWatchingTheDialog : public TRecordingMessageBoxes
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        if (form)
            atBox.push_back(Look(*form));
        if (watcher)
            snapshotsBeforeBox.push_back(watcher->snapshots.size());
        TRecordingMessageBoxes::ShowMessage(caption, text);
    }

    const TForm1* form = nullptr;
    std::vector<TSnapshot> atBox;
    const TWatcher* watcher = nullptr;
    std::vector<std::size_t> snapshotsBeforeBox;
};

// CODIGO 0 .. rows-1 in branch 1, named after their code; every tenth
// already has a barcode, the others carry the placeholder. Each write costs
// the engine `writeLoops` turns of a trigger's loop.
std::string Catalogue(int rows, int writeLoops = 1000)
{
    // The secondary indexes are built once the rows are in, which is
    // several times faster than keeping them up to date row by row.
    std::string indexes;
    for (const char* index : {"PRODUTOPORCLASSIFICACAO", "PRODUTOPORCODIGOBARRA", "PRODUTOPOREMBALAGEM", "PRODUTOPORLINHA",
                              "PRODUTOPORNOME", "PRODUTOPORREFERENCIA", "PRODUTOPORSUBGRUPO"})
        indexes += std::string("ALTER INDEX ") + index + " ACTIVE;\n";
    std::string inactive = indexes;
    for (std::size_t at = inactive.find(" ACTIVE"); at != std::string::npos; at = inactive.find(" ACTIVE", at + 9))
        inactive.replace(at, 7, " INACTIVE");
    // Every write costs the engine a little work of a trigger's, so that
    // the pass lasts a few seconds even though its rows travel in groups.
    return inactive + "COMMIT;\n"
           "SET TERM ^;\n"
           "CREATE TRIGGER PRODUTO_SLOW_WRITE FOR PRODUTO ACTIVE BEFORE UPDATE AS\n"
           "  DECLARE n INTEGER = 0;\n"
           "BEGIN\n"
           "  WHILE (n < " + std::to_string(writeLoops) + ") DO n = n + 1;\n"
           "END^\n"
           "EXECUTE BLOCK AS\n"
           "  DECLARE i INTEGER = 0;\n"
           "BEGIN\n"
           "  WHILE (i < " + std::to_string(rows) + ") DO\n"
           "  BEGIN\n"
           "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, NOME)\n"
           "      VALUES (:i, 1, IIF(MOD(:i, 10) = 7, '" + OtherBarcode + "', '" + Placeholder + "'), 'produto ' || :i);\n"
           "    i = i + 1;\n"
           "  END\n"
           "END^\n"
           "SET TERM ;^\n"
           "COMMIT;\n" + indexes;
}

// Takes away the catalogue's slow writes, for a pass that may run fast.
std::string WithoutSlowWrites()
{
    return "DROP TRIGGER PRODUTO_SLOW_WRITE;\nCOMMIT;\n";
}

bool HasPlaceholder(int codigo) { return codigo % 10 != 7; }

// The catalogue once the first `written` placeholder rows, in key order,
// got their barcodes, and nothing else changed.
std::vector<TRow> CatalogueWithPrefixWritten(int rows, long written)
{
    std::vector<TRow> expected;
    long given = 0;
    for (int codigo = 0; codigo < rows; ++codigo) {
        std::string barcode = HasPlaceholder(codigo) ? Placeholder : OtherBarcode;
        if (HasPlaceholder(codigo) && given < written) {
            barcode = ExpectedBarcode(codigo);
            ++given;
        }
        expected.push_back({std::to_string(codigo), "1", barcode, "produto " + std::to_string(codigo)});
    }
    return expected;
}

long PlaceholderRows(int rows)
{
    long count = 0;
    for (int codigo = 0; codigo < rows; ++codigo)
        count += HasPlaceholder(codigo);
    return count;
}

std::vector<TRow> CommittedCatalogue(const TTestDatabase& db)
{
    return db.Query("SELECT CODIGO, FILIAL, CODIGOBARRA, NOME FROM PRODUTO ORDER BY CODIGO, FILIAL");
}

// How many rows hold a barcode the pass gave.
long GivenBarcodes(const std::vector<TRow>& rows)
{
    long given = 0;
    for (const auto& row : rows)
        given += row[2] != Placeholder && row[2] != OtherBarcode;
    return given;
}

// Large enough for a pass of a few seconds with the embedded engine.
constexpr int LongCatalogue = 30000;

// A pass of the long catalogue cancelled midway: some products, not all,
// got their barcodes, in key order; that is committed, and the one message
// says how many.
void ExpectCancelledAfterAPrefix(const TTestDatabase& db, const TRecordingMessageBoxes& boxes)
{
    const auto rows = CommittedCatalogue(db);
    const long written = GivenBarcodes(rows);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, PlaceholderRows(LongCatalogue));
    EXPECT_EQ(ShownTexts(boxes), std::vector<std::string>{CancelledMessage(written)});
    EXPECT_EQ(rows, CatalogueWithPrefixWritten(LongCatalogue, written));
}

class PressProgress : public testing::Test
{
protected:
    void SetUp() override
    {
        db.LoadFixture("produto.sql");
        PointSettingsAt(db);
        boxes.form = shell.form.get();
    }

    void PointSettingsAt(const TTestDatabase& target) const
    {
        WriteFile(dir / "tovarind.txt", target.ConnectionName() + "\r\n");
    }
    // A fresh window, shown, whose next press works on `target`.
    bool ShowNewWindowOn(const TTestDatabase& target)
    {
        PointSettingsAt(target);
        boxes.shown.clear();
        shell.NewWindow();
        boxes.form = shell.form.get();
        shell.form->show();
        return QTest::qWaitForWindowExposed(shell.form.get());
    }
    TTestDatabase LongCatalogueDatabase(const std::string& fileName) const
    {
        auto created = TTestDatabase::CreateEmbedded(dir / fileName);
        created.LoadFixture("produto.sql");
        created.ExecuteScript(Catalogue(LongCatalogue));
        return created;
    }

    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    TCurrentDirectory cwd{dir.Path()};
    std::unique_ptr<TBoxesWatchingTheDialog> ownedBoxes = std::make_unique<TBoxesWatchingTheDialog>();
    TBoxesWatchingTheDialog& boxes = *ownedBoxes;
    TShellUnderTest shell{"Atualizabarras", std::move(ownedBoxes)};
};

// With an index on CODIGOBARRA the press counts the products it walks
// first, and the bar goes in percent up to 100 as the walk ends; without
// one, counting would scan the table again, and the bar only says the
// press is alive while the counts rise.
class PressProgressTotals : public PressProgress, public testing::WithParamInterface<bool>
{
};

// A third of the long catalogue, each write three times the work: a pass
// as long, for the dialog to show its counts many times, in less time to
// build.
constexpr int TotalsCatalogue = 10000;
constexpr int TotalsWriteLoops = 3000;

TEST_P(PressProgressTotals, TheWindowStaysAliveAndTheDialogCountsUpToTheTotals)
{
    const bool indexed = GetParam();
    db.ExecuteScript(Catalogue(TotalsCatalogue, TotalsWriteLoops));
    if (!indexed)
        db.ExecuteScript("ALTER INDEX PRODUTOPORCODIGOBARRA INACTIVE;\n");
    const long placeholders = PlaceholderRows(TotalsCatalogue);
    shell.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));
    TWatcher watcher(*shell.form);
    boxes.watcher = &watcher;

    watcher.Press();

    EXPECT_EQ(ShownTexts(boxes), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedCatalogue(db), CatalogueWithPrefixWritten(TotalsCatalogue, placeholders));

    // The window's thread went on handling its timer all through the pass,
    // up to the box, which comes once the dialog and the wait cursor are gone.
    ASSERT_EQ(boxes.snapshotsBeforeBox.size(), 1u);
    const std::vector<TSnapshot> duringThePass(watcher.snapshots.begin(),
                                               watcher.snapshots.begin() + boxes.snapshotsBeforeBox[0]);
    ASSERT_GE(duringThePass.size(), 25u) << "the pass was too short to show anything";
    std::vector<std::pair<long, long>> counts;
    std::vector<int> barValues;
    for (const auto& seen : duringThePass) {
        EXPECT_FALSE(seen.okEnabled);
        EXPECT_TRUE(seen.waitCursor || seen.dialogVisible);
        if (!seen.dialogVisible)
            continue;
        EXPECT_TRUE(seen.dialogOverWindow);
        EXPECT_EQ(seen.dialogCaption, DialogCaption);
        if (auto parsed = indexed ? WrittenOfTotal(seen.dialogText) : Counts(seen.dialogText)) {
            counts.push_back(*parsed);
            barValues.push_back(seen.barValue);
            EXPECT_EQ(seen.barMaximum, indexed ? 100 : 0);
        }
    }
    ASSERT_GE(counts.size(), 3u) << "the dialog did not show the counts";
    for (std::size_t i = 1; i < counts.size(); ++i) {
        // Written rises; the total stays, and the bar does not go back.
        EXPECT_LE(counts[i - 1].first, counts[i].first);
        if (indexed) {
            EXPECT_EQ(counts[i].second, placeholders);
            EXPECT_LE(barValues[i - 1], barValues[i]);
            // Every product here is given a barcode: the bar is the share
            // the count says, never the walk ahead of the writes.
            EXPECT_EQ(barValues[i], counts[i].first * 100 / counts[i].second)
                << counts[i].first << " of " << counts[i].second << " written";
        } else {
            EXPECT_LE(counts[i - 1].second, counts[i].second);
        }
    }
    EXPECT_LT(indexed ? counts.front().first : counts.front().second, indexed ? counts.back().first : counts.back().second)
        << "the counts did not rise";

    // Closed before "Acabou", having shown the true totals.
    ASSERT_EQ(boxes.atBox.size(), 1u);
    EXPECT_FALSE(boxes.atBox[0].dialogVisible);
    if (indexed) {
        EXPECT_EQ(WrittenOfTotal(boxes.atBox[0].dialogText), (std::pair<long, long>{placeholders, placeholders}));
        EXPECT_EQ(boxes.atBox[0].barValue, 100);
    } else {
        EXPECT_EQ(Counts(boxes.atBox[0].dialogText), (std::pair<long, long>{placeholders, placeholders}));
        EXPECT_EQ(boxes.atBox[0].barMaximum, 0);
    }
    // And the window is itself again.
    const TSnapshot after = Look(*shell.form);
    EXPECT_TRUE(after.okEnabled);
    EXPECT_FALSE(after.waitCursor);
    EXPECT_FALSE(after.dialogVisible);
}

INSTANTIATE_TEST_SUITE_P(BarcodeIndex, PressProgressTotals, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Active" : "Inactive"; });

struct CancelCase
{
    const char* name;
    std::function<void(TForm1&)> cancel;
};

void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.name;
}

class PressProgressCancel : public PressProgress, public testing::WithParamInterface<CancelCase>
{
};

TEST_P(PressProgressCancel, CommitsAKeyOrderPrefixAndASecondPressFinishes)
{
    const CancelCase& c = GetParam();
    const auto target = LongCatalogueDatabase(std::string(c.name) + ".fdb");
    ASSERT_TRUE(ShowNewWindowOn(target));
    TWatcher watcher(*shell.form, [&](const TSnapshot& seen, Clock::duration since) {
        // Once some rows are written, so the prefix checked is never empty.
        if (!seen.dialogVisible || since < std::chrono::milliseconds(700) || shell.form->Produto.RowsWritten() == 0)
            return false;
        c.cancel(*shell.form);
        return true;
    });

    watcher.Press();

    ASSERT_TRUE(watcher.acted) << "the pass ended before the cancel";
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(ShownTexts(boxes));
    ExpectCancelledAfterAPrefix(target, boxes);
    EXPECT_TRUE(shell.form->Button1->isEnabled());

    // The second press need not be slow: nothing cancels it.
    target.ExecuteScript(WithoutSlowWrites());
    boxes.shown.clear();
    shell.PressOk();
    EXPECT_EQ(ShownTexts(boxes), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedCatalogue(target), CatalogueWithPrefixWritten(LongCatalogue, PlaceholderRows(LongCatalogue)));
}

INSTANTIATE_TEST_SUITE_P(By, PressProgressCancel,
                         testing::Values(CancelCase{"Cancelar", ClickCancel}, CancelCase{"Esc", PressEsc}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(PressProgress, CancelWhileConnectingSaysNoneWasWrittenAndGivesTheWindowBackWithoutEnding)
{
    std::optional<TSilentServer> silent(std::in_place);
    const std::string name = silent->DatabaseName("/dados/loja.fdb");
    WriteFile(dir / "tovarind.txt", name + "\n");
    shell.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));
    QString connectingText;
    TWatcher watcher(*shell.form, [&](const TSnapshot& seen, Clock::duration) {
        if (!seen.dialogVisible)
            return false;
        connectingText = seen.dialogText;
        ClickCancel(*shell.form);
        return true;
    });

    watcher.Press();

    ASSERT_TRUE(watcher.acted);
    EXPECT_EQ(connectingText, QString::fromStdString("Conectando a " + name + "..."));
    // The window came back without waiting for the connection: the client
    // library's attempt still waits on the server (it would give up after
    // its connect time-out, and only then would a waiting press return).
    EXPECT_TRUE(silent->AClientStillWaits());
    EXPECT_EQ(ShownTexts(boxes), std::vector<std::string>{CancelledMessage(0)});
    boxes.shown.clear();
    EXPECT_FALSE(shell.application.Terminated());
    EXPECT_FALSE(shell.form->IBDatabase1.Connected());
    EXPECT_TRUE(shell.form->Button1->isEnabled());
    EXPECT_FALSE(Look(*shell.form).waitCursor);
    // The abandoned attempt fails in the background once the server goes.
    silent.reset();

    // The window works as before: the next press reaches a real database.
    db.ExecuteScript(InsertProduto(5, 1, Placeholder));
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");
    shell.PressOk();
    EXPECT_EQ(ShownTexts(boxes), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), ExpectedBarcode(5));
}

TEST_F(PressProgress, ClosingTheWindowDuringAPassEndsTheProgramWithTheWrittenRowsDurable)
{
    db.ExecuteScript(Catalogue(LongCatalogue));
    shell.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));
    // As the program runs: the application's event loop, Ok pressed, and the
    // window closed while the pass works.
    QTimer::singleShot(0, shell.form.get(), [&] { shell.PressOk(); });
    bool closedDuringPass = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Once some rows are written, so the rows found durable are never none.
        if (!Look(*shell.form).dialogVisible || shell.form->Produto.RowsWritten() == 0)
            return;
        closer.stop();
        closedDuringPass = true;
        shell.form->close();
    });
    closer.start(300);
    QTimer::singleShot(120000, [] { QCoreApplication::exit(1); });

    EXPECT_EQ(QApplication::exec(), 0);

    ASSERT_TRUE(closedDuringPass);
    EXPECT_FALSE(shell.form->isVisible());
    shell.DestroyWindow();
    ExpectCancelledAfterAPrefix(db, boxes);
}

struct HeldRowCase
{
    const char* name;
    bool onServer;
    bool otherCommits;
};

TEST_F(PressProgress, ARowAnotherUserHoldsMakesThePassWaitUntilCancelled)
{
    const HeldRowCase cases[] = {
        {"server, the other user commits", true, true},
        {"server, the other user rolls back", true, false},
        {"embedded, the other user commits", false, true},
        {"embedded, the other user rolls back", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onServer)
            REQUIRE_TEST_SERVER();
        const std::string file = std::string(c.onServer ? "server" : "embedded") + (c.otherCommits ? "1" : "2") + ".fdb";
        auto target = c.onServer ? TTestDatabase::CreateOnServer(dir / file) : TTestDatabase::CreateEmbedded(dir / file);
        target.LoadFixture("produto.sql");
        std::string script;
        for (int codigo = 1; codigo <= 10; ++codigo)
            script += "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, NOME) VALUES (" + std::to_string(codigo) +
                      ", 1, '" + Placeholder + "', 'produto " + std::to_string(codigo) + "');\n";
        target.ExecuteScript(script);
        const auto expected = [](const std::optional<TRow>& fifth) {
            std::vector<TRow> rows;
            for (int codigo = 1; codigo <= 10; ++codigo) {
                const std::string name = "produto " + std::to_string(codigo);
                rows.push_back({std::to_string(codigo), "1", Placeholder, name});
            }
            if (fifth)
                rows[4] = *fifth;
            return rows;
        };
        ASSERT_TRUE(ShowNewWindowOn(target));
        // A till holding product 5 open: changed and not yet committed.
        std::optional<TOtherTransaction> other(
            std::in_place, target.ConnectionName(),
            std::vector<std::string>{"UPDATE PRODUTO SET CODIGOBARRA = '" + OtherBarcode + "', NOME = 'alterado' WHERE CODIGO = 5"});
        TSnapshot waiting;
        bool rescued = false;
        TWatcher watcher(*shell.form, [&](const TSnapshot& seen, Clock::duration) {
            if (!seen.dialogVisible || !seen.dialogText.contains(WaitingLine))
                return false;
            waiting = seen;
            ClickCancel(*shell.form);
            // A cancel that does not reach the waiting write would leave the
            // press waiting for ever: end the other user's work instead.
            // Long enough that a loaded machine's cancel lands first.
            QTimer::singleShot(60000, shell.form.get(), [&] {
                rescued = true;
                other->End(false);
            });
            return true;
        });

        watcher.Press();

        ASSERT_TRUE(watcher.acted) << "the dialog never said it was waiting";
        ASSERT_FALSE(rescued) << "the cancel did not stop the waiting write";
        // The first four products went to the database in one group with
        // the fifth, whose write waits for the other user. A cancelled
        // statement is undone whole, so the group is not written: its first
        // row is current again, in edit state, and the next press carries on
        // from there, as after a refused write.
        const auto counts = WrittenOfTotal(waiting.dialogText);
        ASSERT_TRUE(counts) << waiting.dialogText.toStdString();
        EXPECT_EQ(counts->first, 0);
        EXPECT_EQ(counts->second, 10);
        EXPECT_EQ(ShownTexts(boxes), std::vector<std::string>{CancelledMessage(0)});
        EXPECT_EQ(CommittedCatalogue(target), expected(std::nullopt));
        EXPECT_EQ(shell.form->Produto.State(), TIBTable::TState::Edit);
        EXPECT_EQ(shell.form->ProdutoCODIGO.AsInteger(), 1);

        other->End(c.otherCommits);
        const std::optional<TRow> fifth =
            c.otherCommits ? std::optional<TRow>(TRow{"5", "1", OtherBarcode, "alterado"}) : std::nullopt;
        EXPECT_EQ(CommittedCatalogue(target), expected(fifth));
        shell.DestroyWindow();
        EXPECT_EQ(CommittedCatalogue(target), expected(fifth));
    }
}

TEST(ProgressLines, SayWhatThePressIsDoing)
{
    struct TCase
    {
        TPressProgress progress;
        std::string lines;
    };
    const TCase cases[] = {
        {{.connectingTo = "servidor:/dados/loja.fdb"}, "Conectando a servidor:/dados/loja.fdb..."},
        {{}, "Produtos lidos: 0\nC\xF3" "digos de barras gravados: 0"},
        {{.rowsRead = 1500, .rowsWritten = 320}, "Produtos lidos: 1500\nC\xF3" "digos de barras gravados: 320"},
        {{.rowsRead = 1500, .rowsWritten = 320, .waitingForDatabase = true},
         "Produtos lidos: 1500\nC\xF3" "digos de barras gravados: 320\nAguardando o banco de dados..."},
        // The products to walk counted first: the barcodes written of those
        // to write, then the time left once known.
        {{.rowsRead = 1500, .rowsWritten = 320, .rowsToWalk = 2000, .rowsDone = 320},
         "C\xF3" "digos de barras gravados: 320 de 2000"},
        {{.rowsRead = 1500, .rowsWritten = 320, .rowsToWalk = 2000, .rowsDone = 320, .secondsLeft = 75},
         "C\xF3" "digos de barras gravados: 320 de 2000\nTempo restante: 1 min 15 s"},
        {{.rowsRead = 1500, .rowsWritten = 320, .waitingForDatabase = true, .rowsToWalk = 2000, .rowsDone = 320,
          .secondsLeft = 75},
         "C\xF3" "digos de barras gravados: 320 de 2000\nTempo restante: 1 min 15 s\nAguardando o banco de dados..."},
        // Rows done without a write are not barcodes to write.
        {{.rowsRead = 1500, .rowsWritten = 320, .rowsToWalk = 2000, .rowsDone = 420},
         "C\xF3" "digos de barras gravados: 320 de 1900"},
        {{.connectingTo = "servidor:/dados/loja.fdb", .rowsToWalk = 2000}, "Conectando a servidor:/dados/loja.fdb..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLines(c.progress), c.lines);
}
}
