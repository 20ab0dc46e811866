#include "Ean13Check.h"
#include "components/IBDatabase.h"
#include "client/IBError.h"
#include "components/IBField.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string ReadFailureText = "numeric value is out of range";

// PRODUTO with CODIGO 1 to 8 on FILIAL 1, all with the placeholder, except
// CODIGO 5, whose branch number cannot be read as the program reads it: the
// read of the fifth row in key order fails. Held by the embedded engine or
// by the test server, as the test's parameter says.
class UnreadableRow : public testing::TestWithParam<bool>
{
protected:
    static constexpr int UnreadableCodigo = 5;

    void SetUp() override
    {
        if (GetParam())
            REQUIRE_TEST_SERVER();
        db.emplace(GetParam() ? TTestDatabase::CreateOnServer(dir / "produto.fdb")
                              : TTestDatabase::CreateEmbedded(dir / "produto.fdb"));
        db->LoadFixture("produto_wide_filial.sql");
        db->LoadFixture("produto_write_guard.sql");
        std::string rows;
        for (int codigo = 1; codigo <= 8; ++codigo) {
            if (codigo == UnreadableCodigo)
                rows += "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (5, 3000000000, '" + Placeholder +
                        "');\n";
            else
                rows += InsertProduto(codigo, 1, Placeholder);
        }
        db->ExecuteScript(rows);
    }

    // The committed barcodes when the rows before the unreadable one were
    // given theirs.
    static std::vector<TRow> FirstRowsWritten()
    {
        std::vector<TRow> rows;
        for (int codigo = 1; codigo <= 8; ++codigo)
            rows.push_back({std::to_string(codigo), codigo == UnreadableCodigo ? "3000000000" : "1",
                            codigo < UnreadableCodigo ? ExpectedBarcode(codigo) : Placeholder});
        return rows;
    }

    TTempDir dir;
    std::optional<TTestDatabase> db;
};

TEST_P(UnreadableRow, TableRaisesTheFailureAgainOnEveryMovePastTheRowsReadUntilItIsReopened)
{
    TIBDatabase database(db->ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    TIBTransaction transaction(database);
    TIBTable table(database, transaction, "PRODUTO", 2);
    TIntegerField codigo(table, "CODIGO");
    TIntegerField filial(table, "FILIAL");
    TStringField codigoBarra(table, "CODIGOBARRA", 13);

    table.Open();
    // The engine would go on with the row after the failed one, a server
    // would report the end: neither may happen.
    for (int walk = 1; walk <= 3; ++walk) {
        SCOPED_TRACE("walk " + std::to_string(walk));
        table.First();
        for (int expected = 1; expected < UnreadableCodigo; ++expected) {
            ASSERT_FALSE(table.Eof());
            EXPECT_EQ(codigo.AsInteger(), expected);
            if (expected + 1 < UnreadableCodigo)
                table.Next();
        }
        for (int move = 1; move <= 2; ++move) {
            SCOPED_TRACE("move " + std::to_string(move));
            try {
                table.Next();
                ADD_FAILURE() << "a move past the rows read did not raise the read failure";
            } catch (const EIBError& error) {
                EXPECT_NE(std::string(error.what()).find(ReadFailureText), std::string::npos) << error.what();
            }
            EXPECT_FALSE(table.Eof());
            EXPECT_EQ(codigo.AsInteger(), UnreadableCodigo - 1);
            EXPECT_EQ(table.CachedRowCount(), static_cast<std::size_t>(UnreadableCodigo - 1));
        }
    }

    // Reopened after the row was mended and committed by somebody else, in
    // a new transaction: the table reads anew, to the real end.
    table.Close();
    transaction.Commit();
    db->ExecuteScript("UPDATE PRODUTO SET FILIAL = 1 WHERE CODIGO = 5;");
    table.Open();
    int rows = 0;
    for (; !table.Eof(); table.Next())
        EXPECT_EQ(codigo.AsInteger(), ++rows);
    EXPECT_EQ(rows, 8);
}

TEST_P(UnreadableRow, EveryPressShowsTheFailureAndNoneSaysAcabou)
{
    WriteFile(dir / "tovarind.txt", db->ConnectionName() + "\r\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        shell.ForgetShown();
        shell.PressOk();
        ExpectOnlyBoxContaining(shell, TBoxKind::Error, ReadFailureText);
        // The rows before the unreadable one are written once, by the first
        // press, and the rows after it are never looked at.
        EXPECT_EQ(UpdatesTried(*db), UnreadableCodigo - 1);
    }
    EXPECT_FALSE(shell.application.Terminated());

    // As for any failed pass, what was written is committed when the window closes.
    shell.DestroyWindow();
    EXPECT_EQ(CommittedBarcodes(*db), FirstRowsWritten());
}

INSTANTIATE_TEST_SUITE_P(Where, UnreadableRow, testing::Bool(), EmbeddedOrServerName);
}
