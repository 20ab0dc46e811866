/*
 * Runs presses of Ok against throwaway embedded databases and checks which products the pass gives
 * a generated barcode, which it leaves alone and what its last message says. A test fills the
 * product table, names that database in the settings file, presses Ok, then compares the boxes
 * shown, the committed rows and the number of updates tried. The update count matters beside the
 * rows, because rewriting a row with the value it already had would leave the table looking right.
 * Later tests cover refused writes, repeated presses and a settings file that changes between
 * presses.
 */
#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Expected entry for a message box whose text has accents. The prefix matches the one in the plain
// literals compared with ShownTexts, and the trip through QString takes UTF-8 in and gives UTF-8
// back.
std::string Message(const char* utf8) { return "message: " + QString::fromUtf8(utf8).toStdString(); }

// A press of Ok as the user makes it: a settings file in the current
// directory naming an embedded database with the product table and the
// write guard, and message boxes that record what the user would read.
class BarcodePass : public testing::Test
{
protected:
    // Runs once the members are built, so db already exists; the settings file has to name it
    // before the first press.
    void SetUp() override { PointSettingsAt(db); }

    // Also serves as the initializer of db, so it runs while the fixture is still being
    // constructed and may use dir but none of the members declared after db.
    TTestDatabase NewProdutoDatabase(const std::string& fileName) const
    {
        auto created = TTestDatabase::CreateEmbedded(dir / fileName);
        created.LoadFixture("produto.sql");
        created.LoadFixture("produto_write_guard.sql");
        return created;
    }
    void PointSettingsAt(const TTestDatabase& target) const
    {
        // Later calls replace the name, which sends the next press to another database, even from
        // a window that has already worked on the first one.
        WriteFile(dir / "tovarind.txt", target.ConnectionName() + "\r\n");
    }
    // One press on a window of its own, destroyed afterwards.
    void PressOnce()
    {
        // Starts from a fresh window so that no connection, open transaction or half-edited row of
        // an earlier press carries over. Destroying it at the end also commits rows that a stopped
        // pass wrote, so what is read afterwards is final.
        shell.NewWindow();
        shell.PressOk();
        shell.DestroyWindow();
    }

    // Declaration order matters from here on: db creates its file inside dir, and cwd enters dir.
    // Destruction runs the other way, so the window goes first and the directory last, after
    // everything that uses files in it.
    TTempDir dir;
    TTestDatabase db = NewProdutoDatabase("produto.fdb");
    TCurrentDirectory cwd{dir.Path()};
    TShellUnderTest shell;
};

TEST_F(BarcodePass, GivesEachPlaceholderSevenTheCodeAndTheCheckDigit)
{
    // Inserted out of key order, with the smallest and largest non-negative codes and one code in
    // two branches. The expected rows below are in order of CODIGO, then FILIAL.
    db.ExecuteScript(InsertProduto(2147483647, 1, Placeholder) + InsertProduto(123, 2, Placeholder) +
                     InsertProduto(1, 1, Placeholder) + InsertProduto(123, 1, Placeholder) +
                     InsertProduto(0, 1, Placeholder));
    // A 7, the code padded to eleven digits, then the EAN-13 check digit. For 123 the first twelve
    // digits are 700000000123; weighted 1, 3, 1, 3 and so on they give 7 + 3 + 2 + 9 = 21, and 9
    // more reaches 30, hence 7000000001239. FILIAL plays no part, so both rows of 123 get the same
    // barcode.
    const std::vector<TRow> expected = {
        {"0", "1", "7000000000003"},
        {"1", "1", "7000000000010"},
        {"123", "1", "7000000001239"},
        {"123", "2", "7000000001239"},
        {"2147483647", "1", "7021474836479"},
    };

    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    // Committed by the end of the pass, with the window still open.
    EXPECT_EQ(CommittedBarcodes(db), expected);
    // One update for each of the five rows, so no row was written twice.
    EXPECT_EQ(UpdatesTried(db), 5);
}

TEST_F(BarcodePass, OnlyTheExactPlaceholderIsReplaced)
{
    // Near misses of the thirteen zeros: null, empty, one zero short, the same length with a blank
    // at either end, and a single digit changed at either end. The last is an ordinary barcode.
    const std::vector<std::optional<std::string>> others = {
        std::nullopt, "", "000000000000", "000000000000 ", " 000000000000", "0000000000001",
        "1000000000000", "7891234567895",
    };
    std::string script = InsertProduto(100, 1, Placeholder);
    // Code 100 is the one row the pass must change. It shows that the pass really ran, and it
    // comes last in key order, after codes 1 to 8.
    std::vector<TRow> expected = {{"100", "1", ExpectedBarcode(100)}};
    for (std::size_t i = 0; i < others.size(); ++i) {
        const int codigo = static_cast<int>(i) + 1;
        script += InsertProduto(codigo, 1, others[i]);
        // Inserting before the last element keeps code 100 at the end, so the list stays in key
        // order without a sort.
        expected.insert(expected.end() - 1, TRow{std::to_string(codigo), "1", others[i]});
    }
    db.ExecuteScript(script);

    PressOnce();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedBarcodes(db), expected);
    EXPECT_EQ(UpdatesTried(db), 1);
}

TEST_F(BarcodePass, NegativeCodesKeepThePlaceholderAndAreCountedInTheLastMessage)
{
    struct TCase
    {
        std::vector<std::pair<int, std::string>> rows; // CODIGO, CODIGOBARRA (FILIAL 1)
        std::string message;
    };
    // The middle case includes the smallest 32-bit integer, whose sign cannot be flipped within 32
    // bits. The count in the message is of negative codes still holding the placeholder, so the
    // last case, with two negative codes but other barcodes, adds no line.
    const std::vector<TCase> cases = {
        {{{-123, Placeholder}, {5, Placeholder}},
         Message("Acabou\n1 produto(s) com c\xC3\xB3" "digo negativo ficaram sem c\xC3\xB3" "digo de barras.")},
        {{{-123, Placeholder}, {-2147483648, Placeholder}, {1, Placeholder}},
         Message("Acabou\n2 produto(s) com c\xC3\xB3" "digo negativo ficaram sem c\xC3\xB3" "digo de barras.")},
        // A negative code with another barcode is none of the pass's business.
        {{{-7, "7891234567895"}, {-8, "000000000000"}, {5, Placeholder}}, "message: Acabou"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // A database for each case keeps the rows of one from colliding with, or being counted in,
        // the next.
        const auto target = NewProdutoDatabase("negative" + std::to_string(i) + ".fdb");
        std::string script;
        std::vector<TRow> expected;
        for (const auto& [codigo, barcode] : cases[i].rows) {
            script += InsertProduto(codigo, 1, barcode);
            // A negative code keeps whatever it had, placeholder or not; the others in these cases
            // all start with the placeholder and get their generated barcode.
            expected.push_back({std::to_string(codigo), "1", codigo < 0 ? barcode : ExpectedBarcode(codigo)});
        }
        // The codes are held as text, and text order would put -123 before -2147483648, so they
        // are compared as numbers to match the key order of the rows read back.
        std::sort(expected.begin(), expected.end(),
                  [](const TRow& a, const TRow& b) { return std::stol(*a[0]) < std::stol(*b[0]); });
        target.ExecuteScript(script);
        PointSettingsAt(target);
        // The recorder outlives the windows and goes on collecting, so without this the boxes of
        // earlier cases would be compared too.
        shell.ForgetShown();

        PressOnce();
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{cases[i].message});
        EXPECT_EQ(CommittedBarcodes(target), expected);
    }
}

// The line the last message adds for products whose barcode another one holds.
std::string TakenLine(const std::string& count, const std::string& codigos)
{
    // The count is of rows while the list is of distinct products, so they are passed separately:
    // product 5 held back in two branches gives "2" and "5". The literals are split after the
    // accented letter because a hex escape takes in as many hex digits as follow, and the d of
    // "digo" is one.
    return "\n" + count + " produto(s) ficaram sem c\xC3\xB3" "digo de barras: o c\xC3\xB3" "digo gerado j\xC3\xA1"
           " pertence a outro produto (CODIGO " + codigos + ").";
}

// Fixed at one product, so a case that uses it must have exactly one negative code with the
// placeholder.
const std::string NegativeLine = "\n1 produto(s) com c\xC3\xB3" "digo negativo ficaram sem c\xC3\xB3" "digo de barras.";

// With the index on CODIGOBARRA the writes look the holders up; without it
// the pass reads them first: both find the same. The two run apart.
class BarcodePassWithAndWithoutIndex : public BarcodePass, public testing::WithParamInterface<bool>
{
protected:
    // True leaves the index on CODIGOBARRA usable; false makes the test deactivate it or not
    // create it. The expected results are the same either way.
    bool Indexed() const { return GetParam(); }
    std::string Which() const { return Indexed() ? "" : ", no index on CODIGOBARRA"; }
};

INSTANTIATE_TEST_SUITE_P(BarcodeIndex, BarcodePassWithAndWithoutIndex, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Indexed" : "NotIndexed");
                         });

TEST_P(BarcodePassWithAndWithoutIndex, APlaceholderWhoseBarcodeAnotherProductHoldsKeepsItAndIsListed)
{
    struct TRowCase
    {
        // One product row with its barcode before and after the press. A row whose two values are
        // equal is one the pass must not write, and the expected update count is worked out from
        // that.
        int codigo;
        int filial;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    struct TCase
    {
        const char* name;
        std::vector<TRowCase> rows; // in key order
        std::string message;        // UTF-8
    };
    // Product 5 gives 7 + 3 × 5 = 22, so its check digit is 8 and its barcode 7000000000058. The
    // last case holds 7000000000050 instead, which has the wrong check digit and so does not block
    // product 5.
    const std::string Own5 = ExpectedBarcode(5);
    std::vector<TRowCase> many;
    std::vector<TRowCase> manyHolders;
    // Products 1 to 11 are each blocked by a holder, 1001 to 1011, which is one more than the
    // message lists, so the list must end in an ellipsis while the count still says 11.
    for (int codigo = 1; codigo <= 11; ++codigo) {
        many.push_back({codigo, 1, Placeholder, Placeholder});
        manyHolders.push_back({1000 + codigo, 1, ExpectedBarcode(codigo), ExpectedBarcode(codigo)});
    }
    many.insert(many.end(), manyHolders.begin(), manyHolders.end());
    // A free product after all the blocked ones shows that the pass goes on to the end rather than
    // stopping at a conflict.
    many.push_back({2000, 1, Placeholder, ExpectedBarcode(2000)});

    // A holder blocks when its CODIGO differs, wherever it stands in the key order; a row with the
    // same CODIGO in another FILIAL does not. When both kinds hold the barcode, the other product
    // decides and the placeholder stays.
    const std::vector<TCase> cases = {
        {"held by a later row",
         {{4, 1, Placeholder, ExpectedBarcode(4)}, {5, 1, Placeholder, Placeholder}, {9, 1, Own5, Own5}},
         "Acabou" + TakenLine("1", "5")},
        {"held by an earlier row",
         {{1, 1, Own5, Own5}, {5, 1, Placeholder, Placeholder}, {6, 1, Placeholder, ExpectedBarcode(6)}},
         "Acabou" + TakenLine("1", "5")},
        {"held by a negative code",
         {{-4, 1, Own5, Own5}, {5, 1, Placeholder, Placeholder}},
         "Acabou" + TakenLine("1", "5")},
        {"held by the same CODIGO in another FILIAL before the pass",
         {{5, 1, Placeholder, Own5}, {5, 2, Own5, Own5}},
         "Acabou"},
        {"held by the same CODIGO in another FILIAL once the pass wrote it",
         {{5, 1, Placeholder, Own5}, {5, 2, Placeholder, Own5}, {5, 3, Placeholder, Own5}},
         "Acabou"},
        {"held by several rows, needed by two FILIAL of one product",
         {{5, 1, Placeholder, Placeholder}, {5, 2, Placeholder, Placeholder}, {9, 1, Own5, Own5}, {9, 2, Own5, Own5},
          {12, 1, Own5, Own5}},
         "Acabou" + TakenLine("2", "5")},
        {"held by another product and by the same CODIGO in another FILIAL",
         {{5, 1, Placeholder, Placeholder}, {5, 2, Own5, Own5}, {9, 1, Own5, Own5}},
         "Acabou" + TakenLine("1", "5")},
        {"the smallest and the largest codes",
         {{0, 1, Placeholder, Placeholder}, {3, 1, ExpectedBarcode(0), ExpectedBarcode(0)},
          {4, 1, ExpectedBarcode(2147483647), ExpectedBarcode(2147483647)},
          {2147483647, 1, Placeholder, Placeholder}},
         "Acabou" + TakenLine("2", "0, 2147483647")},
        {"negative codes alongside, their line first",
         {{-3, 1, Placeholder, Placeholder}, {5, 1, Placeholder, Placeholder}, {6, 1, Placeholder, ExpectedBarcode(6)},
          {9, 1, Own5, Own5}},
         "Acabou" + NegativeLine + TakenLine("1", "5")},
        {"eleven products, ten listed", many,
         "Acabou" + TakenLine("11", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \xE2\x80\xA6")},
        {"a barcode like a generated one but not valid is no one's",
         {{5, 1, Placeholder, Own5}, {9, 1, "7000000000050", "7000000000050"}},
         "Acabou"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + Which());
        const auto target = NewProdutoDatabase("taken" + std::to_string(i) + ".fdb");
        // Done while the table is still empty, before the rows go in, so the whole case runs
        // without the index.
        if (!Indexed())
            target.ExecuteScript("ALTER INDEX PRODUTOPORCODIGOBARRA INACTIVE;\n");
        std::string script;
        std::vector<TRow> before;
        std::vector<TRow> after;
        for (const auto& row : cases[i].rows) {
            script += InsertProduto(row.codigo, row.filial, row.before);
            before.push_back({std::to_string(row.codigo), std::to_string(row.filial), row.before});
            after.push_back({std::to_string(row.codigo), std::to_string(row.filial), row.after});
        }
        target.ExecuteScript(script);
        // Rows whose barcode is meant to change. Compared with the updates tried after both
        // presses, it shows that blocked rows were not even attempted and that the second press
        // added none.
        const long written = static_cast<long>(std::count_if(
            cases[i].rows.begin(), cases[i].rows.end(), [](const TRowCase& row) { return row.before != row.after; }));
        // Checks the case itself before the press: rows listed out of key order, or stored
        // differently from what was written, stop here instead of looking like a fault of the
        // pass.
        ASSERT_EQ(CommittedBarcodes(target), before);
        PointSettingsAt(target);
        shell.ForgetShown();

        // The second press finds the same products left and writes nothing.
        shell.NewWindow();
        // Both presses use one window, so the second starts from whatever state the first left in
        // it, and it must still report the same products.
        shell.PressOk();
        shell.PressOk();
        shell.DestroyWindow();
        EXPECT_EQ(ShownTexts(shell.Boxes()),
                  (std::vector<std::string>{Message(cases[i].message.c_str()), Message(cases[i].message.c_str())}));
        EXPECT_EQ(CommittedBarcodes(target), after);
        EXPECT_EQ(UpdatesTried(target), written);
    }
}

// Whatever order the table's key walks the products in, every holder is
// found, each product listed once; and a holder is found as the database's
// equality finds it, trailing blanks and all, in the column's collation
// (the writes probe the range of their barcodes in the index's order first).
TEST_P(BarcodePassWithAndWithoutIndex, HoldersAreFoundWhateverTheKeyOrderAndTrailingBlanks)
{
    struct TCase
    {
        const char* name;
        const char* key; // the table's primary key clause, if any
        const char* barcodeType = "VARCHAR(20)";
    };
    // The case without a key is recognised further down by its position, index 2, when the
    // expected message is built. Adding or moving a case ahead of it means changing that test as
    // well.
    const std::vector<TCase> cases = {
        {"key CODIGO, FILIAL", ", PRIMARY KEY (CODIGO, FILIAL)"},
        {"key FILIAL, CODIGO", ", PRIMARY KEY (FILIAL, CODIGO)"},
        {"no key", ""},
        {"a collation that sorts numbers by value and ignores case and accents", ", PRIMARY KEY (CODIGO, FILIAL)",
         "VARCHAR(20) CHARACTER SET UTF8 COLLATE NUMBERS_BY_VALUE"},
        {"a single-byte character set's collation", ", PRIMARY KEY (CODIGO, FILIAL)",
         "VARCHAR(20) CHARACTER SET ISO8859_1 COLLATE PT_BR"},
    };
    const std::string Own5 = ExpectedBarcode(5);
    // Held by product 7 itself in branch 1, with two trailing blanks. As the holder has the same
    // CODIGO, the row of branch 2 is still written; Own5, held by product 9, does block product 5.
    const std::string Own7 = ExpectedBarcode(7);
    // In the order inserted; the products of branch 1 come first when FILIAL
    // leads the key, so product 10's generated barcode sorts below the first
    // one the walk gives.
    const std::vector<TRow> before = {
        {"50", "1", Placeholder},
        {"99", "1", ExpectedBarcode(10)},
        {"98", "1", ExpectedBarcode(60)},
        {"9", "1", Own5 + " "},
        {"7", "1", Own7 + "  "},
        {"10", "2", Placeholder},
        {"60", "2", Placeholder},
        {"5", "2", Placeholder},
        {"7", "2", Placeholder},
        {"10", "3", Placeholder},
        // Walked again after each row held back, where FILIAL leads: counted once.
        {"-3", "4", Placeholder},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + Which());
        auto target = TTestDatabase::CreateEmbedded(dir / ("order" + std::to_string(i) + ".fdb"));
        // The table is built by hand because the key, the column type and the index vary by case.
        // The collation is created in all of them, though a single case uses it.
        target.ExecuteScript(std::string("CREATE COLLATION NUMBERS_BY_VALUE FOR UTF8 FROM UNICODE CASE INSENSITIVE "
                                         "ACCENT INSENSITIVE 'NUMERIC-SORT=1';\nCOMMIT;\n") +
                             "CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, CODIGOBARRA " +
                             cases[i].barcodeType + cases[i].key + ");\n" +
                             (Indexed() ? "CREATE INDEX PRODUTOPORCODIGOBARRA ON PRODUTO (CODIGOBARRA, FILIAL);\n" : "") +
                             "COMMIT;\n");
        target.LoadFixture("produto_write_guard.sql");
        std::string script;
        for (const auto& row : before)
            script += InsertProduto(std::stoi(*row[0]), std::stoi(*row[1]), row[2]);
        target.ExecuteScript(script);
        PointSettingsAt(target);
        shell.ForgetShown();

        PressOnce();
        // The list follows the walk: without a key, the order the rows were stored in.
        const std::string message = "Acabou" + NegativeLine + TakenLine("4", i == 2 ? "10, 60, 5" : "5, 10, 60");
        // Four rows are held back, 5, 60 and 10 twice, but three products are listed. Keyed by
        // FILIAL first, the walk meets 5, 7, 10 and 60 in branch 2 and then 10 again in branch 3,
        // so both keys list 5, 10, 60. Without a key the insertion order gives 10, 60, 5.
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{Message(message.c_str())});
        // Read back by CODIGO, then FILIAL, whatever the table's own key. The holders keep their
        // trailing blanks, so they were compared but not rewritten.
        EXPECT_EQ(CommittedBarcodes(target), (std::vector<TRow>{
                                                 {"-3", "4", Placeholder},
                                                 {"5", "2", Placeholder},
                                                 {"7", "1", Own7 + "  "},
                                                 {"7", "2", Own7},
                                                 {"9", "1", Own5 + " "},
                                                 {"10", "2", Placeholder},
                                                 {"10", "3", Placeholder},
                                                 {"50", "1", ExpectedBarcode(50)},
                                                 {"60", "2", Placeholder},
                                                 {"98", "1", ExpectedBarcode(60)},
                                                 {"99", "1", ExpectedBarcode(10)},
                                             }));
        // Product 50, whose barcode nobody holds, and product 7 in branch 2.
        EXPECT_EQ(UpdatesTried(target), 2);
    }
}

// The database finds a CHAR column's padded placeholder equal to the
// placeholder; the pass, comparing byte for byte, still leaves it alone.
TEST_F(BarcodePass, APaddedPlaceholderInACharColumnIsLeftAlone)
{
    // Thirteen zeros in a CHAR(20) come back with seven blanks after them, which SQL equality
    // ignores and a byte comparison does not.
    auto target = TTestDatabase::CreateEmbedded(dir / "char.fdb");
    target.ExecuteScript("CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, "
                         "CODIGOBARRA CHAR(20), PRIMARY KEY (CODIGO, FILIAL));\nCOMMIT;\n");
    target.LoadFixture("produto_write_guard.sql");
    target.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, "7000000000027"));
    // Taken from the database rather than spelled out, so the padding the column adds is part of
    // what is compared.
    const auto before = CommittedBarcodes(target);
    PointSettingsAt(target);

    PressOnce();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedBarcodes(target), before);
    // Zero tries, not merely unchanged rows: a row selected by the database's equality must be
    // dropped before any update is sent.
    EXPECT_EQ(UpdatesTried(target), 0);
}

TEST_F(BarcodePass, NothingToReplaceWritesNothingAndSaysAcabou)
{
    // Two ways to have nothing to do: a table with no rows at all, and one whose rows hold a
    // finished barcode, a null and a short value of some other kind.
    const auto empty = NewProdutoDatabase("empty.fdb");
    const auto done = NewProdutoDatabase("done.fdb");
    done.ExecuteScript(InsertProduto(1, 1, "7000000000010") + InsertProduto(2, 1, std::nullopt) +
                       InsertProduto(3, 1, "12345"));
    for (const auto* target : {&empty, &done}) {
        SCOPED_TRACE(target->ConnectionName());
        const auto before = CommittedBarcodes(*target);
        PointSettingsAt(*target);
        shell.ForgetShown();

        PressOnce();
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
        EXPECT_EQ(UpdatesTried(*target), 0);
        EXPECT_EQ(CommittedBarcodes(*target), before);
    }
}

TEST_F(BarcodePass, LongTableIsWalkedToTheEnd)
{
    // More rows than the table holds in one chunk of its row cache, inserted
    // in reverse, every seventh one already carrying a barcode.
    db.ExecuteScript("SET TERM ^;\n"
                     "EXECUTE BLOCK AS\n"
                     "  DECLARE i INTEGER = 2499;\n"
                     "BEGIN\n"
                     "  WHILE (i >= 0) DO\n"
                     "  BEGIN\n"
                     "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA)\n"
                     "      VALUES (:i, 1, IIF(MOD(:i, 7) = 3, CAST('pronto' AS VARCHAR(13)), '0000000000000'));\n"
                     "    i = i - 1;\n"
                     "  END\n"
                     "END^\n"
                     "SET TERM ;^\n");

    PressOnce();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    const auto rows = CommittedBarcodes(db);
    // Stops the test on a wrong row count, since the loop below indexes rows by CODIGO and would
    // otherwise read past the end.
    ASSERT_EQ(rows.size(), 2500u);
    long replaced = 0;
    for (int codigo = 0; codigo < 2500; ++codigo) {
        const auto& barcode = rows[codigo][2];
        ASSERT_EQ(rows[codigo][0], std::to_string(codigo));
        // The same rule as in the script: codes 3, 10, 17 and so on up to 2495 started with
        // another value. That is 357 rows left alone and 2,143 replaced.
        if (codigo % 7 == 3) {
            ASSERT_EQ(barcode, "pronto") << "CODIGO " << codigo;
        } else {
            ASSERT_EQ(barcode, ExpectedBarcode(codigo)) << "CODIGO " << codigo;
            ++replaced;
        }
    }
    EXPECT_EQ(UpdatesTried(db), replaced);
}

TEST_F(BarcodePass, NextToTheEngineAGroupSpansAtMostHalfItsPageCache)
{
    // With a cache of 2,400 pages a group takes at most 1,200 rows: 6,000
    // placeholders go in six groups (1,000 first, then 1,200 at most), where
    // groups that double while the engine keeps up would take three.
    db.SetPageBuffers(2400);
    // At the cap the 6,000 rows split as 1,000, then four groups of 1,200, which makes 5,800, and
    // a sixth of 200.
    db.ExecuteScript("SET TERM ^;\n"
                     "EXECUTE BLOCK AS\n"
                     "  DECLARE i INTEGER = 0;\n"
                     "BEGIN\n"
                     "  WHILE (i < 6000) DO\n"
                     "  BEGIN\n"
                     "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (:i, 1, '0000000000000');\n"
                     "    i = i + 1;\n"
                     "  END\n"
                     "END^\n"
                     "SET TERM ;^\n");
    // A connection of its own confirms that the new cache size is in force before the press.
    // Without this, a setting that did not take would show up as a puzzling group count.
    TIBDatabase probe(db.ConnectionName(), LoginParamsFromEnvironment());
    probe.Open();
    EXPECT_EQ(probe.PageCache().pages, 2400u);
    probe.Close();

    // The window is kept open, because the group count and the engine's answer time are read from
    // its components after the press.
    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    // The cap follows how fast the engine answered the press's question;
    // a thread kept off the processor that long gets none, as it should.
    if (shell.form->IBDatabase1.PageCache().answeredIn < TWriteGroupSizer::NearRoundTrip)
        EXPECT_GE(shell.form->Produto.GroupsWritten(), 6u);
    else
        std::cerr << "the engine answered too slowly for the cap; its groups are not checked\n";
    const auto rows = CommittedBarcodes(db);
    ASSERT_EQ(rows.size(), 6000u);
    for (int codigo = 0; codigo < 6000; ++codigo)
        ASSERT_EQ(rows[codigo][2], ExpectedBarcode(codigo)) << "CODIGO " << codigo;
    // Holds whether or not the cap applied: grouping changes how the writes travel, not how many
    // rows are updated.
    EXPECT_EQ(UpdatesTried(db), 6000);
}

// --- Writes refused by the database -------------------------------------------

class BarcodePassRefusedWrite : public BarcodePass
{
protected:
    void SetUp() override
    {
        // The base class writes the settings file first; the eight products then go into that same
        // database.
        BarcodePass::SetUp();
        std::string script;
        for (int codigo = 1; codigo <= 8; ++codigo)
            script += InsertProduto(codigo, 1, Placeholder);
        db.ExecuteScript(script);
        // At 5 the database refuses the write for product 5, after accepting those for 1 to 4.
        // Setting it to 0 lifts the refusal.
        SetSequence(db, "G_REFUSE_AT", 5);
    }

    // The eight rows as they stand when the first `count` have their barcodes: 0 for nothing
    // committed, 4 for what came before the refusal, 8 for a finished pass.
    static std::vector<TRow> FirstWritten(int count)
    {
        std::vector<TRow> rows;
        for (int codigo = 1; codigo <= 8; ++codigo)
            rows.push_back({std::to_string(codigo), "1", codigo <= count ? ExpectedBarcode(codigo) : Placeholder});
        return rows;
    }
};

TEST_F(BarcodePassRefusedWrite, StopsWithTheErrorAndCommitsTheWrittenRowsOnlyWhenTheWindowCloses)
{
    shell.PressOk();
    ExpectOnlyBoxContaining(shell, TBoxKind::Error, RefusalText);
    // The refused row is still being edited, holding its new barcode.
    EXPECT_EQ(shell.form->Produto.State(), TIBTable::TState::Edit);
    EXPECT_EQ(shell.form->ProdutoCODIGO.AsInteger(), 5);
    EXPECT_EQ(shell.form->ProdutoCODIGOBARRA.AsString(), ExpectedBarcode(5));
    // Four rows written, none of them committed yet.
    EXPECT_EQ(UpdatesTried(db), 5);
    EXPECT_EQ(CommittedBarcodes(db), FirstWritten(0));

    // The window has to go before the second check, since its closing is what commits the four
    // rows left in the open transaction.
    shell.DestroyWindow();
    EXPECT_EQ(CommittedBarcodes(db), FirstWritten(4));
}

TEST_F(BarcodePassRefusedWrite, PressingAgainOnceTheDatabaseAcceptsFinishesThePass)
{
    shell.PressOk();
    ExpectOnlyBoxContaining(shell, TBoxKind::Error, RefusalText);

    // The same window is pressed again, with product 5 still in edit and four rows uncommitted.
    // The second press has to store that row, go on through 8 and commit all of them together.
    SetSequence(db, "G_REFUSE_AT", 0);
    shell.ForgetShown();
    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
    EXPECT_EQ(CommittedBarcodes(db), FirstWritten(8));
}

// --- Pressing again -----------------------------------------------------------

TEST_F(BarcodePass, SecondPressAfterACompletePassWritesNothing)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder) +
                     InsertProduto(3, 1, "7891234567895"));

    shell.PressOk();
    const auto afterFirst = CommittedBarcodes(db);
    // Product 3 already has a barcode, so two updates are expected here, and the same total after
    // the second press proves that it tried none.
    EXPECT_EQ(UpdatesTried(db), 2);

    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), (std::vector<std::string>{"message: Acabou", "message: Acabou"}));
    EXPECT_EQ(UpdatesTried(db), 2);
    EXPECT_EQ(CommittedBarcodes(db), afterFirst);
}

TEST_F(BarcodePass, SettingsNamingAnotherDatabaseMovesTheNextPressThere)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder));
    // Shares codes 1 and 2 with the first database and adds 3, so a press that stayed on the old
    // connection could not produce the expected rows.
    const auto second = NewProdutoDatabase("second.fdb");
    second.ExecuteScript(InsertProduto(3, 1, Placeholder) + InsertProduto(1, 1, Placeholder) +
                         InsertProduto(2, 1, Placeholder));

    shell.PressOk();
    PointSettingsAt(second);
    // Added to the first database between the presses: the second press
    // must not come back to it.
    db.ExecuteScript(InsertProduto(0, 1, Placeholder));

    shell.PressOk();
    EXPECT_EQ(ShownTexts(shell.Boxes()), (std::vector<std::string>{"message: Acabou", "message: Acabou"}));
    EXPECT_EQ(CommittedBarcodes(second), (std::vector<TRow>{{"1", "1", ExpectedBarcode(1)},
                                                            {"2", "1", ExpectedBarcode(2)},
                                                            {"3", "1", ExpectedBarcode(3)}}));
    // Code 0 still has the placeholder, which shows that the second press did not touch the first
    // database, while the work of the first press stays committed there.
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"0", "1", Placeholder},
                                                        {"1", "1", ExpectedBarcode(1)},
                                                        {"2", "1", ExpectedBarcode(2)}}));
}
}
