#include "ProdutoRows.h"
#include "RecordingMessageBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(RemoteBarcodePass, ReplacesThePlaceholdersOfADatabaseOnTheServer)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    auto db = TTestDatabase::CreateOnServer(dir / "remote.fdb");
    ASSERT_EQ(db.ConnectionName().rfind(*TestServer() + ":/", 0), 0u) << db.ConnectionName();
    db.LoadFixture("produto.sql");
    db.LoadFixture("produto_write_guard.sql");
    db.ExecuteScript(InsertProduto(2147483647, 1, "0000000000000") + InsertProduto(123, 2, "0000000000000") +
                     InsertProduto(123, 1, "0000000000000") + InsertProduto(0, 1, "0000000000000") +
                     InsertProduto(1, 1, "0000000000000") + InsertProduto(-123, 1, "0000000000000") +
                     InsertProduto(7, 1, "000000000000 ") + InsertProduto(8, 1, std::nullopt) +
                     InsertProduto(9, 1, "7891234567895"));
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\r\n");
    TCurrentDirectory cwd(dir.Path());

    auto ownedBoxes = std::make_unique<TRecordingMessageBoxes>();
    auto& boxes = *ownedBoxes;
    TApplication app("AtualizaBarras", std::move(ownedBoxes));
    TForm1 form(app);
    form.Button1->click();

    EXPECT_EQ(ShownTexts(boxes),
              std::vector<std::string>{"message: " + QString::fromUtf8("Acabou\n1 produto(s) com c\xC3\xB3"
                                                                       "digo negativo ficaram sem c\xC3\xB3"
                                                                       "digo de barras.")
                                                         .toStdString()});
    // Read back through the server from another attachment while the
    // window is still open: the pass ends committed.
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{
                                         {"-123", "1", "0000000000000"},
                                         {"0", "1", "7000000000003"},
                                         {"1", "1", "7000000000010"},
                                         {"7", "1", "000000000000 "},
                                         {"8", "1", std::nullopt},
                                         {"9", "1", "7891234567895"},
                                         {"123", "1", "7000000001239"},
                                         {"123", "2", "7000000001239"},
                                         {"2147483647", "1", "7021474836479"},
                                     }));
    EXPECT_EQ(UpdatesTried(db), 5);
}
