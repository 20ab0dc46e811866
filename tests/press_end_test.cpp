// How a press ended, which a run from a script reports as its exit status:
// a close of the window (what an end request does) that lands once the pass
// is over leaves the press finished, its "Acabou" shown; a preview stopped
// on its way says so and hands over no rows.

#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{
// Closes the window on the event that wakes the window's thread once the
// press's work has ended (the work handed to the window's thread), while the
// press still holds the window.
class TCloseOnceTheWorkHasEnded : public QObject
{
public:
    explicit TCloseOnceTheWorkHasEnded(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~TCloseOnceTheWorkHasEnded() override { qApp->removeEventFilter(this); }
    bool Closed() const { return closed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::MetaCall && !closed_) {
            closed_ = true;
            window_.close();
        }
        return false;
    }

private:
    QWidget& window_;
    bool closed_ = false;
};

TEST(PressEnd, ACloseThatLandsOnceThePassIsOverLeavesThePressFinished)
{
    TTempDir dir;
    TCurrentDirectory cwd(dir.Path());
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    db.LoadFixture("produto.sql");
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder));
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");

    TShellUnderTest shell;
    TCloseOnceTheWorkHasEnded closer(*shell.form);
    shell.PressOk();

    ASSERT_TRUE(closer.Closed());
    // Taken as the program's end, as an end request is...
    EXPECT_TRUE(shell.application.Terminated());
    // ...yet the pass had ended: it says so, and its work is committed.
    EXPECT_EQ(shell.form->LastPressEnd(), TForm1::TPressEnd::Finished);
    ASSERT_EQ(shell.Shown().size(), 1u);
    EXPECT_EQ(shell.Shown()[0].text, "Acabou");
    EXPECT_EQ(CommittedBarcodes(db),
              (std::vector<TRow>{{"1", "1", ExpectedBarcode(1)}, {"2", "1", ExpectedBarcode(2)}}));
}

TEST(PressEnd, APreviewCancelledOnItsWaySaysNothingWasWrittenAndHandsNoRows)
{
    TTempDir dir;
    TCurrentDirectory cwd(dir.Path());
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    db.ExecuteScript(SlowReadCatalogue());
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");

    TShellUnderTest shell;
    bool rowsHanded = false;
    shell.form->MakePreview([&](std::span<const TGivenBarcode>) { rowsHanded = true; });
    shell.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));
    SetSequence(db, "G_SLOW_READ", 1);

    // Cancelled once the walk has product 1 and waits for product 2.
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* text = shell.form->findChild<QLabel*>("progressText");
        const bool waiting = text && text->isVisible() && text->text().contains(WaitingLine);
        if (cancelled || shell.form->Produto.RowsRead() != 1 || !waiting)
            return;
        cancelled = true;
        QTest::keyClick(shell.form.get(), Qt::Key_Escape);
    });
    // Should the cancel not land, the read ends by itself.
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        SetSequence(db, "G_SLOW_READ", 0);
    });
    watch.start(20);
    rescue.start(60000);
    shell.PressOk();
    watch.stop();
    rescue.stop();
    SetSequence(db, "G_SLOW_READ", 0);

    ASSERT_TRUE(cancelled) << "the preview ended before it waited for product 2";
    ASSERT_FALSE(rescued) << "the cancel did not end the read";
    EXPECT_EQ(shell.form->LastPressEnd(), TForm1::TPressEnd::Cancelled);
    EXPECT_FALSE(rowsHanded);
    ASSERT_EQ(shell.Shown().size(), 1u);
    EXPECT_EQ(shell.Shown()[0].text, QString::fromUtf8("Pr\xC3\xA9via cancelada: nada foi gravado."));
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"1", "1", Placeholder}, {"2", "1", Placeholder},
                                                        {"3", "1", Placeholder}}));
}
}
