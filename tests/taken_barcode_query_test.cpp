// The statement that asks the database which placeholder products' generated
// barcode another product holds: it works the barcode out in SQL, and must
// work out what the program gives.

#include "ProdutoRows.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "Unit1.h"
#include "components/IBDatabase.h"
#include "components/IBTransaction.h"
#include "components/TakenBarcodeQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
std::vector<std::int32_t> TakenCodes(const TTestDatabase& db, bool barcodeIndexed)
{
    TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    TIBTransaction transaction(database);
    database.Open();
    transaction.StartTransaction();
    std::vector<std::int32_t> codes =
        ReadTakenBarcodeCodes(database, transaction, {"PRODUTO", "CODIGO", "CODIGOBARRA"}, {"7", 11}, Placeholder,
                              barcodeIndexed);
    transaction.Commit();
    std::sort(codes.begin(), codes.end());
    return codes;
}
}

// Each placeholder product c, and a product -1 - c holding the barcode the
// program generates for c: every c is taken, over the codes at the edges
// (the smallest, each length of digits, the largest) and enough others to
// give every check digit. Beside them, products whose placeholder nobody's
// barcode matches: one held by a barcode one check digit off, one by its own
// code in another branch.
TEST(TakenBarcodeQuery, WorksOutTheBarcodesTheProgramGenerates)
{
    std::vector<std::int32_t> codes = {0, 1, 9, 10, 99, 100, 123, 99999, 100000, 999999999, 1000000000, 2147483647};
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::int32_t> anyCode(0, 2147483647);
    for (int i = 0; i < 200; ++i)
        codes.push_back(anyCode(random));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    db.LoadFixture("produto.sql");
    std::string rows;
    for (std::int32_t code : codes)
        rows += InsertProduto(code, 1, Placeholder) + InsertProduto(-1 - code, 1, TForm1::GeneratedBarcode(code));
    std::string offByOne = TForm1::GeneratedBarcode(77);
    offByOne.back() = static_cast<char>('0' + (offByOne.back() - '0' + 1) % 10);
    rows += InsertProduto(77, 1, Placeholder) + InsertProduto(78, 1, offByOne) + InsertProduto(79, 1, Placeholder) +
            InsertProduto(79, 2, TForm1::GeneratedBarcode(79));
    db.ExecuteScript(rows);

    EXPECT_EQ(TakenCodes(db, true), codes);
    db.ExecuteScript("ALTER INDEX PRODUTOPORCODIGOBARRA INACTIVE;\n");
    EXPECT_EQ(TakenCodes(db, false), codes) << "without the index";
}
