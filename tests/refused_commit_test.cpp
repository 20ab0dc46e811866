// A commit the database refuses (here a trigger on the transaction's
// commit): the press fails, says so once, and nothing of it is committed,
// neither then nor by a later commit (the program's end, the next press);
// the list holds no row. The next press starts a new transaction.

#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ScriptRun.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string CommitRefusalText = "Commit recusado pelo teste";
const std::string ListWithoutRows = "\xEF\xBB\xBF" "CODIGO;FILIAL;CODIGOBARRA\n";

std::size_t TimesFound(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct TRefusedCommit
{
    bool onServer;
    long refusals; // commits refused before one is let through
};

class RefusedCommit : public testing::TestWithParam<TRefusedCommit>
{
protected:
    void SetUp() override
    {
        if (GetParam().onServer) {
            REQUIRE_TEST_SERVER();
            db.emplace(TTestDatabase::CreateOnServer(dir / "produto.fdb"));
        } else {
            db.emplace(TTestDatabase::CreateEmbedded(dir / "produto.fdb"));
        }
        db->LoadFixture("produto.sql");
        db->LoadFixture("produto_commit_refusal.sql");
        std::string rows;
        for (int codigo = 1; codigo <= 40; ++codigo)
            rows += InsertProduto(codigo, 1, Placeholder);
        db->ExecuteScript(rows);
        SetSequence(*db, "G_COMMIT_REFUSALS", GetParam().refusals);
        WriteFile(dir / "tovarind.txt", db->ConnectionName() + "\n");
    }

    TScriptRunResult Run() const
    {
        return RunProgram(ProgramPath(), dir.Path(), {"--sem-janela", "--lista", "dados.csv"},
                          {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    }

    long RowsGiven() const
    {
        return std::stol(*db->Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA <> '" + Placeholder + "'"));
    }

    TTempDir dir;
    std::optional<TTestDatabase> db;
};

TEST_P(RefusedCommit, FromAScriptIsReportedOnceAndNothingOfItIsCommitted)
{
    const auto refused = Run();
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(TimesFound(refused.err, CommitRefusalText), 1u) << refused.err;
    EXPECT_EQ(RowsGiven(), 0);
    EXPECT_EQ(FileBytes(dir / "dados.csv"), ListWithoutRows);

    // Once the database lets commits through, the next run gives them all.
    if (GetParam().refusals > 1)
        SetSequence(*db, "G_COMMIT_REFUSALS", 0);
    const auto next = Run();
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.out, "Acabou\n");
    EXPECT_EQ(RowsGiven(), 40);
    for (const TRow& row : CommittedBarcodes(*db))
        EXPECT_EQ(row[2], ExpectedBarcode(std::stoi(*row[0])));
    EXPECT_EQ(TimesFound(FileBytes(dir / "dados.csv"), "\n"), 41u);
}

TEST_P(RefusedCommit, InTheWindowIsOneErrorBoxAndTheNextPressStartsAfresh)
{
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;
    shell.PressOk();
    ExpectOnlyBoxContaining(shell, TBoxKind::Error, CommitRefusalText);
    EXPECT_EQ(RowsGiven(), 0);

    shell.ForgetShown();
    if (GetParam().refusals > 1) {
        // Still refused: the next press fails alike, and closing the window
        // commits nothing of it either.
        shell.PressOk();
        ExpectOnlyBoxContaining(shell, TBoxKind::Error, CommitRefusalText);
        shell.DestroyWindow();
        EXPECT_EQ(RowsGiven(), 0);
        return;
    }
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_EQ(RowsGiven(), 40);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedCommit,
                         testing::Values(TRefusedCommit{false, 1}, TRefusedCommit{false, 1000000},
                                         TRefusedCommit{true, 1}, TRefusedCommit{true, 1000000}),
                         [](const testing::TestParamInfo<TRefusedCommit>& info) {
                             return std::string(info.param.onServer ? "Server" : "Embedded") +
                                    (info.param.refusals == 1 ? "FirstCommitOnly" : "EveryCommit");
                         });
}
