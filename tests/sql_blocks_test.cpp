#include "client/IBError.h"
#include "components/ProductQuery.h"
#include "components/TableDescription.h"
#include "components/TakenBarcodeQuery.h"
#include "ProdutoComponents.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The PSQL blocks the table sends for PRODUTO, as the window binds it, are
// kept in docs/sql so that a change to them shows in review as SQL. The
// texts compared are those the engine holds prepared for the table's own
// attachment, read from its monitoring tables.

namespace
{
std::string FileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kept text is the block and a final newline.
void ExpectKept(const std::string& prepared, const std::string& name)
{
    const std::filesystem::path kept = std::filesystem::path(DOCS_SQL_DIR) / name;
    if (FileText(kept) == prepared + "\n")
        return;
    const std::filesystem::path sent = std::filesystem::path(SENT_SQL_DIR) / name;
    std::filesystem::create_directories(sent.parent_path());
    std::ofstream(sent, std::ios::binary) << prepared << "\n";
    ADD_FAILURE() << kept << " is not what the program sends; if the change is meant, keep the new text:\n  cp "
                  << sent << " " << kept;
}


// The statements another attachment holds prepared, those starting with
// the text given.
std::vector<std::string> PreparedStatements(const TTestDatabase& db, const std::string& start)
{
    const auto blocks = db.Query("SELECT MON$SQL_TEXT FROM MON$STATEMENTS s"
                                 " JOIN MON$ATTACHMENTS a ON a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID"
                                 " WHERE s.MON$SQL_TEXT STARTING WITH '" + start + "'"
                                 " AND a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    std::vector<std::string> texts;
    for (const auto& row : blocks)
        texts.push_back(row.at(0).value_or(""));
    return texts;
}
}

TEST(SqlBlocks, TheBlocksKeptInDocsAreTheOnesThePressSends)
{
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    db.LoadFixture("produto.sql");
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder));

    TProdutoComponents produto(db.ConnectionName(), 1000, 10000);
    produto.table.SetFilter(produto.codigoBarra, Placeholder);
    produto.table.SetWriteGuard(produto.codigoBarra, produto.codigo);
    produto.table.Open();
    produto.table.Edit();
    produto.codigoBarra.SetAsString("7000000000017");
    produto.table.Post();

    const auto blocks = PreparedStatements(db, "EXECUTE BLOCK");
    std::string read, write;
    for (const auto& text : blocks)
        (text.find("UPDATE ") != std::string::npos ? write : read) = text;
    ASSERT_FALSE(read.empty()) << blocks.size() << " blocks prepared";
    ASSERT_FALSE(write.empty()) << blocks.size() << " blocks prepared";
    ExpectKept(read, "packed-read-produto.sql");
    ExpectKept(write, "write-group-produto.sql");
}

// Without the index on CODIGOBARRA, the window's table reads the placeholders
// as with it: the holders of generated barcodes are the database's to find.
TEST(SqlBlocks, TheReadWithoutTheBarcodeIndexIsTheOneWithIt)
{
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    db.LoadFixture("produto.sql");
    db.ExecuteScript("ALTER INDEX PRODUTOPORCODIGOBARRA INACTIVE;\n" + InsertProduto(1, 1, Placeholder));

    TShellUnderTest shell;
    shell.form->IBDatabase1.SetDatabaseName(db.ConnectionName());
    shell.form->Produto.Open();
    EXPECT_FALSE(shell.form->Produto.FilterIndexed());

    const auto blocks = PreparedStatements(db, "EXECUTE BLOCK");
    ASSERT_EQ(blocks.size(), 1u);
    ExpectKept(blocks.front(), "packed-read-produto.sql");
    // The description told the columns' types: no plain SELECT was prepared
    // to learn them.
    EXPECT_EQ(PreparedStatements(db, "SELECT").size(), 0u);
}

// The statement a press asks for the codes whose generated barcode another
// product holds, where no write guard looks them up.
TEST(SqlBlocks, TheTakenCodesQueryKeptInDocsIsTheOneThePressSends)
{
    ExpectKept(TakenBarcodeCodesSql({"PRODUTO", "CODIGO", "CODIGOBARRA"}, {"7", 11}), "taken-barcode-codes-produto.sql");
    ExpectKept(AnyOtherCodesBarcodeSql({"PRODUTO", "CODIGO", "CODIGOBARRA"}, {"7", 11}),
               "any-other-codes-barcode-produto.sql");
}

// The statement the labels read their products with, a chunk of rows at a
// time over the chunk's span of codes and barcodes.
TEST(SqlBlocks, TheLabelsProductQueryKeptInDocsIsTheOneTheLabelsSend)
{
    ExpectKept(TProductQuery::SpanSql(), "label-products-produto.sql");
}

// The statement the window's table describes PRODUTO with as it opens: the
// columns it binds, the filter on the placeholder.
TEST(SqlBlocks, TheDescriptionKeptInDocsIsTheOneTheTableSends)
{
    const TColumnEquals filter{"CODIGOBARRA", Placeholder};
    ExpectKept(DescribeTableStatement("PRODUTO", {"CODIGO", "FILIAL", "CODIGOBARRA"}, filter).sql,
               "describe-produto.sql");
}
