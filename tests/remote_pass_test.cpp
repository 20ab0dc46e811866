/*
 * Runs the barcode pass on databases reached through the server and compares every row afterwards
 * with what it should hold. One test mixes the values that decide whether a row is replaced; the
 * other has enough rows to fill several write groups. Both load the write guard before inserting
 * any row, and use its tally to check how many updates the pass tried.
 */
#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RemoteBarcodePass, ReplacesThePlaceholdersOfADatabaseOnTheServer)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    auto db = TTestDatabase::CreateOnServer(dir / "remote.fdb");
    // rfind with position 0 matches at the start alone, so this is a "starts with" test; the slash
    // shows that an absolute path follows the server name.
    ASSERT_EQ(db.ConnectionName().rfind(*TestServer() + ":/", 0), 0u) << db.ConnectionName();
    db.LoadFixture("produto.sql");
    db.LoadFixture("produto_write_guard.sql");
    // The largest INTEGER fills ten of the eleven digits after the 7: 702147483647 has a weighted
    // sum of 24 + 3*29 = 111, so the check digit is 9. Twelve zeros and a blank are not the
    // placeholder, and stay as they are.
    db.ExecuteScript(InsertProduto(2147483647, 1, Placeholder) + InsertProduto(123, 2, Placeholder) +
                     InsertProduto(123, 1, Placeholder) + InsertProduto(0, 1, Placeholder) +
                     InsertProduto(1, 1, Placeholder) + InsertProduto(-123, 1, Placeholder) +
                     InsertProduto(7, 1, "000000000000 ") + InsertProduto(8, 1, std::nullopt) +
                     InsertProduto(9, 1, "7891234567895"));
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\r\n");
    TCurrentDirectory cwd(dir.Path());

    TShellUnderTest shell;
    shell.PressOk();

    EXPECT_EQ(ShownTexts(shell.Boxes()),
              std::vector<std::string>{"message: " + QString::fromUtf8("Acabou\n1 produto(s) com c\xC3\xB3"
                                                                       "digo negativo ficaram sem c\xC3\xB3"
                                                                       "digo de barras.")
                                                         .toStdString()});
    // Read back through the server from another attachment while the
    // window is still open: the pass ends committed.
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{
                                         {"-123", "1", Placeholder},
                                         {"0", "1", "7000000000003"},
                                         {"1", "1", "7000000000010"},
                                         {"7", "1", "000000000000 "},
                                         {"8", "1", std::nullopt},
                                         {"9", "1", "7891234567895"},
                                         {"123", "1", "7000000001239"},
                                         {"123", "2", "7000000001239"},
                                         {"2147483647", "1", "7021474836479"},
                                     }));
    // The five are 0, 1, both rows of 123 and 2147483647. The negative code, the near-placeholder,
    // the NULL and the finished barcode are not even tried.
    EXPECT_EQ(UpdatesTried(db), 5);
}

TEST(RemoteBarcodePass, WritesSeveralFullGroupsAndAShortLastOneOverTheServer)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    auto db = TTestDatabase::CreateOnServer(dir / "groups.fdb");
    db.LoadFixture("produto.sql");
    db.LoadFixture("produto_write_guard.sql");
    // 50,000 products, every eleventh already with a barcode: more changed
    // rows than two of the window's groups hold.
    db.ExecuteScript("SET TERM ^;\n"
                     "EXECUTE BLOCK AS\n"
                     "  DECLARE i INTEGER = 0;\n"
                     "BEGIN\n"
                     "  WHILE (i < 50000) DO\n"
                     "  BEGIN\n"
                     "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA)\n"
                     "      VALUES (:i, 1, IIF(MOD(:i, 11) = 5, CAST('pronto' AS VARCHAR(13)), '0000000000000'));\n"
                     "    i = i + 1;\n"
                     "  END\n"
                     "END^\n"
                     "SET TERM ;^\n");
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");
    TCurrentDirectory cwd(dir.Path());

    TShellUnderTest shell;
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    const auto rows = CommittedBarcodes(db);
    ASSERT_EQ(rows.size(), 50000u);
    long replaced = 0;
    // The rows come back in CODIGO order and the codes run from 0 without gaps, so the code is
    // also the index.
    for (int codigo = 0; codigo < 50000; ++codigo) {
        const std::optional<std::string> expected = codigo % 11 == 5 ? "pronto" : ExpectedBarcode(codigo);
        ASSERT_EQ(rows[codigo][2], expected) << "CODIGO " << codigo;
        replaced += codigo % 11 == 5 ? 0 : 1;
    }
    // 4545 codes leave remainder 5, so 45455 rows change. A group size raised to 22728 or more
    // fails here, instead of leaving the test with too few groups to mean anything.
    EXPECT_GT(replaced, 2 * static_cast<long>(shell.form->Produto.WriteGroupRows()));
    EXPECT_GE(shell.form->Produto.GroupsWritten(), 3u);
    // Equal counts mean that no row was written twice and no finished row was rewritten.
    EXPECT_EQ(UpdatesTried(db), replaced);
}
