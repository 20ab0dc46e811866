// What the next press of Ok finds: the table as it is when the press starts,
// with what other users committed since the last press.

#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

TTestDatabase NewDatabase(bool onServer, const std::filesystem::path& file)
{
    if (onServer)
        return TTestDatabase::CreateOnServer(file);
    return TTestDatabase::CreateEmbedded(file);
}

std::string WhereName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "Server" : "Embedded";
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

INSTANTIATE_TEST_SUITE_P(Where, BetweenTwoPresses, testing::Bool(), WhereName);
}
