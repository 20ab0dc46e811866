#include "components/IBDatabase.h"
#include "client/IBError.h"
#include "components/IBField.h"
#include "components/IBQuery.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"
#include "components/TableDescription.h"
#include "bulk/WriteGroupSizer.h"
#include "client/FbHandle.h"
#include "ProdutoComponents.h"
#include "OtherTransaction.h"
#include "ProdutoRows.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
class ProdutoTable : public testing::Test
{
protected:
    void SetUp() override
    {
        db.LoadFixture("produto.sql");
        db.LoadFixture("produto_write_guard.sql");
    }

    std::optional<std::string> StoredBarcode(int codigo, int filial) const
    {
        return db.Scalar("SELECT CODIGOBARRA FROM PRODUTO WHERE CODIGO = " + std::to_string(codigo) +
                         " AND FILIAL = " + std::to_string(filial));
    }

    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
};

// --- Order and reading -----------------------------------------------------

class ProdutoTableOrder : public ProdutoTable, public testing::WithParamInterface<unsigned>
{
};

TEST_P(ProdutoTableOrder, RowsComeInPrimaryKeyOrderWithTheirOwnValues)
{
    struct TRowIn { int codigo, filial; std::optional<std::string> barcode; };
    const std::vector<TRowIn> inserted = {
        {500, 2, "b500-2"},         {1, 9, "b1-9"},           {500, 1, "b500-1"},
        {-3, 1, std::nullopt},      {2147483647, 1, "bmax"},  {1, 1, Placeholder},
        {-2147483648, 7, "bmin"},   {0, 3, ""},               {20, 1, "b20"},
        {1, 5, "b1-5"},             {19, 2, "b19"},
    };
    std::string script;
    for (const auto& row : inserted)
        script += InsertProduto(row.codigo, row.filial, row.barcode);
    db.ExecuteScript(script);

    auto expected = inserted;
    std::sort(expected.begin(), expected.end(),
              [](const TRowIn& a, const TRowIn& b) { return std::pair(a.codigo, a.filial) < std::pair(b.codigo, b.filial); });

    TProdutoComponents produto(db.ConnectionName(), GetParam());
    produto.table.Open();
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Browse);

    // Walked twice: the second walk, from First(), reads the rows already held.
    for (int walk = 0; walk < 2; ++walk) {
        SCOPED_TRACE("walk " + std::to_string(walk + 1));
        produto.table.First();
        std::size_t at = 0;
        while (!produto.table.Eof()) {
            ASSERT_LT(at, expected.size());
            SCOPED_TRACE("row " + std::to_string(at));
            EXPECT_EQ(produto.codigo.AsInteger(), expected[at].codigo);
            EXPECT_EQ(produto.filial.AsInteger(), expected[at].filial);
            EXPECT_EQ(produto.codigoBarra.IsNull(), !expected[at].barcode.has_value());
            EXPECT_EQ(produto.codigoBarra.AsString(), expected[at].barcode.value_or(""));
            produto.table.Next();
            ++at;
        }
        EXPECT_EQ(at, expected.size());
        EXPECT_EQ(produto.table.CachedRowCount(), expected.size());
        // Moving on at the end stays at the end.
        produto.table.Next();
        EXPECT_TRUE(produto.table.Eof());
    }
}

INSTANTIATE_TEST_SUITE_P(BufferChunks, ProdutoTableOrder, testing::Values(1u, 3u, 1000u));

// The table's description declares each column as a prepared SELECT of it
// describes it (the rows are laid out from either), whatever its type,
// character set, collation, domain or computation; and the database key's
// length. A column the table lacks is not declared.
TEST(TableDescription, DeclaresEachColumnAsAPreparedSelectDoes)
{
    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "types.fdb");
    db.ExecuteScript("CREATE DOMAIN DBARRA AS VARCHAR(30) CHARACTER SET WIN1252;\n"
                     "CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, N NUMERIC(9,2),"
                     " V VARCHAR(13), VU VARCHAR(13) CHARACTER SET UTF8, VF VARCHAR(13) CHARACTER SET UNICODE_FSS,"
                     " VI VARCHAR(20) CHARACTER SET ISO8859_1 COLLATE PT_BR,"
                     " VC VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI, VO VARCHAR(8) CHARACTER SET OCTETS,"
                     " C CHAR(20), CU CHAR(5) CHARACTER SET UTF8, D DBARRA, X COMPUTED BY (V || 'x'),"
                     " \"q\"\"u, o\" VARCHAR(3), BL BLOB SUB_TYPE TEXT CHARACTER SET UTF8, DT DATE);\nCOMMIT;\n");
    const std::vector<std::string> names = {"K", "S", "B", "N", "V", "VU", "VF", "VI", "VC", "VO",
                                            "C", "CU", "D", "X", "q\"u, o", "BL", "DT"};
    TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    database.Open();
    TIBTransaction transaction(database);
    transaction.StartTransaction();
    std::vector<std::string> asked = names;
    asked.push_back("NOPE");
    const TTableDescription described = DescribeTable(database, transaction, "T", asked, std::nullopt);
    EXPECT_EQ(described.primaryKey, std::vector<std::string>{"K"});
    EXPECT_FALSE(described.filterCount.has_value());
    EXPECT_EQ(described.columns.size(), names.size());
    EXPECT_EQ(described.columns.count("NOPE"), 0u);

    std::string list;
    for (const auto& name : names)
        list += "\"" + [&] {
            std::string quoted;
            for (char c : name)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            return quoted;
        }() + "\", ";
    const std::string sql = "SELECT " + list + "RDB$DB_KEY FROM T";
    FbStatus status;
    FbRef<Firebird::IStatement> statement(database.Handle()->prepare(&status, transaction.Handle(), 0, sql.c_str(),
                                                                     CurrentSqlDialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> prepared(statement->getOutputMetadata(&status));
    for (unsigned i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto found = described.columns.find(names[i]);
        ASSERT_NE(found, described.columns.end());
        EXPECT_EQ(found->second.varyingText, (prepared->getType(&status, i) & ~1u) == SQL_VARYING);
        EXPECT_EQ(found->second.length, prepared->getLength(&status, i));
        // The prepare tells the collation too, in the byte above.
        EXPECT_EQ(found->second.characterSet, prepared->getCharSet(&status, i) & 0xFFu);
    }
    EXPECT_EQ(described.keyLength, prepared->getLength(&status, static_cast<unsigned>(names.size())));
    EXPECT_EQ(DescribeTable(database, transaction, "NO_SUCH_TABLE", {"K"}, std::nullopt).keyLength, 0u);
    transaction.Commit();
}

// The primary key's columns come in the key's own order whatever their names
// hold: blanks, commas, quotes, letters of more than one byte. The count of
// an indexed filter comes with them.
TEST(TableDescription, KeyColumnsOfAnyNameComeInTheKeysOwnOrder)
{
    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "key.fdb");
    db.ExecuteScript("CREATE TABLE T (\"A\" INTEGER NOT NULL, \"z, z\" INTEGER NOT NULL, \"A\u00e7\u00e3o\" INTEGER NOT NULL,"
                     " \"a\"\"b\" INTEGER NOT NULL, V VARCHAR(13),"
                     " PRIMARY KEY (\"z, z\", \"A\u00e7\u00e3o\", \"a\"\"b\", \"A\"));\n"
                     "CREATE INDEX TPORV ON T (V);\nCOMMIT;\n"
                     "INSERT INTO T VALUES (1, 1, 2, 1, 'fourth');\n"
                     "INSERT INTO T VALUES (2, 1, 1, 1, 'third');\n"
                     "INSERT INTO T VALUES (9, 0, 9, 9, 'first');\n"
                     "INSERT INTO T VALUES (1, 1, 1, 1, 'second');\n"
                     "INSERT INTO T VALUES (0, 1, 2, 2, 'fifth');\n");
    TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    TIBTransaction transaction(database);
    TIBTable table(database, transaction, "T", 2);
    TStringField v(table, "V", 13);
    table.Open();
    std::vector<std::string> read;
    for (table.First(); !table.Eof(); table.Next())
        read.push_back(v.AsString());
    EXPECT_EQ(read, (std::vector<std::string>{"first", "second", "third", "fourth", "fifth"}));
    EXPECT_FALSE(table.FilterCount().has_value());
    table.Close();

    table.SetFilter(v, "third");
    table.Open();
    EXPECT_EQ(table.FilterCount(), std::optional<std::uint64_t>(1));
}

// PRODUTO with a barcode column of the type given, product n holding the
// n-th barcode, stored in reverse order of code after the rows first given;
// and the table's components on it, two rows to a cache chunk.
struct TBarcodeTable
{
    TBarcodeTable(const std::filesystem::path& file, const std::string& barcodeType, bool keyed, bool indexed,
                  const std::vector<std::optional<std::string>>& barcodes, const std::string& storedFirst = "")
        : db(TTestDatabase::CreateEmbedded(file))
    {
        std::string script = "CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, CODIGOBARRA " +
                             barcodeType + (keyed ? ", PRIMARY KEY (CODIGO, FILIAL)" : "") + ");\n" +
                             (indexed ? "CREATE INDEX PRODUTOPORCODIGOBARRA ON PRODUTO (CODIGOBARRA);\n" : "") +
                             "COMMIT;\n" + storedFirst;
        for (std::size_t i = barcodes.size(); i-- > 0;)
            script += InsertProduto(static_cast<int>(i + 1), 1, barcodes[i]);
        db.ExecuteScript(script);
    }

    TTestDatabase db;
    TIBDatabase database{db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect};
    TIBTransaction transaction{database};
    TIBTable table{database, transaction, "PRODUTO", 2};
    TIntegerField codigo{table, "CODIGO"};
    TIntegerField filial{table, "FILIAL"};
    TStringField codigoBarra{table, "CODIGOBARRA", 20};
};

// A filtered table reads only the rows whose column equals the value, as
// the database's equality finds them (blanks pad the shorter text), in key
// order, whether the rows come packed (VARCHAR) or through the plain SELECT
// (CHAR); the value is a parameter, quotes and all.
TEST(ProdutoTableFilter, KeepsTheRowsEqualToTheValueInKeyOrder)
{
    struct TCase
    {
        const char* name;
        const char* barcodeType;
        std::string value;
        std::vector<TRow> kept; // CODIGO, FILIAL, CODIGOBARRA as the table reads them
    };
    const std::vector<std::optional<std::string>> stored = {Placeholder, "0000000000000 ", std::nullopt, "",
                                                            "000000000000", "it's", "7000000000010"};
    const std::vector<TCase> cases = {
        {"VARCHAR, the placeholder", "VARCHAR(20)", Placeholder,
         {{"1", "1", Placeholder}, {"2", "1", "0000000000000 "}, {"8", "1", Placeholder}}},
        {"CHAR, the placeholder", "CHAR(20)", Placeholder,
         {{"1", "1", Placeholder + "       "}, {"2", "1", Placeholder + "       "}, {"8", "1", Placeholder + "       "}}},
        {"VARCHAR, a quote in the value", "VARCHAR(20)", "it's", {{"6", "1", "it's"}}},
        {"VARCHAR, the empty text", "VARCHAR(20)", "", {{"4", "1", ""}}},
        {"VARCHAR, no row equal", "VARCHAR(20)", "x", {}},
    };
    TTempDir dir;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].name);
        // Product 8 holds the placeholder too.
        TBarcodeTable on(dir / ("filter" + std::to_string(c) + ".fdb"), cases[c].barcodeType, true, true, stored,
                         InsertProduto(8, 1, Placeholder));
        auto [table, codigo, filial, codigoBarra] = std::tie(on.table, on.codigo, on.filial, on.codigoBarra);
        table.SetFilter(codigoBarra, cases[c].value);
        table.Open();
        EXPECT_THROW(table.SetFilter(codigoBarra, "x"), std::logic_error);
        std::vector<TRow> read;
        for (table.First(); !table.Eof(); table.Next())
            read.push_back({std::to_string(codigo.AsInteger()), std::to_string(filial.AsInteger()), codigoBarra.AsString()});
        EXPECT_EQ(read, cases[c].kept);
        EXPECT_EQ(table.RowsRead(), cases[c].kept.size());
    }
}

// --- The write guard ------------------------------------------------------

// A write held back by the guard ends the write as a refused row does: the
// rows before it written, the cursor on it in edit state with its new
// value, the rows after it unwritten and read again; Cancel and Next go on.
// The holders are looked for as committed when the rows are sent, by
// another user too, and as the database compares: the same owner holds
// nothing, trailing blanks do not tell values apart. New values of digits
// of one length are first probed as a range (unless the probe is off),
// others looked up one by one: all find the same holders, a holder at the
// range's edge too.
class ProdutoTableWriteGuard : public ProdutoTable,
                               public testing::WithParamInterface<std::tuple<unsigned, std::string, bool>>
{
protected:
    // Product n's new value.
    static std::string NewValue(int codigo) { return std::get<1>(GetParam()) + std::to_string(codigo); }
};

TEST_P(ProdutoTableWriteGuard, HoldsBackARowWhoseValueAnotherOwnerHoldsAsCommittedWhenSent)
{
    std::string script;
    for (int codigo = 1; codigo <= 6; ++codigo)
        script += InsertProduto(codigo, 1, Placeholder);
    // Product 2's own barcode in another branch, and product 5's held by 91
    // with a trailing blank.
    script += InsertProduto(2, 2, NewValue(2)) + InsertProduto(91, 1, NewValue(5) + " ");
    db.ExecuteScript(script);

    TProdutoComponents produto(db.ConnectionName(), 1000, std::get<0>(GetParam()));
    produto.table.SetForms({.guardRangeProbe = std::get<2>(GetParam())});
    produto.table.SetWriteGuard(produto.codigoBarra, produto.codigo);
    produto.table.Open();
    // Committed by another user after the table's transaction began: its
    // snapshot cannot see this holder of product 3's new value.
    TOtherTransaction other(db.ConnectionName(), {"UPDATE PRODUTO SET CODIGOBARRA = '" + NewValue(3) + "' WHERE CODIGO = 2 AND FILIAL = 2"});
    other.End(true);

    std::vector<int> heldBack;
    produto.table.First();
    while (!produto.table.Eof()) {
        if (produto.codigoBarra.AsString() == Placeholder) {
            produto.table.Edit();
            produto.codigoBarra.SetAsString(NewValue(produto.codigo.AsInteger()));
        }
        // Moving off the row held back leaves it as it was read.
        for (;;) {
            try {
                produto.table.Next();
                break;
            } catch (const EValueHeld&) {
                EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
                heldBack.push_back(produto.codigo.AsInteger());
                ASSERT_LE(heldBack.size(), 2u);
                EXPECT_EQ(produto.codigoBarra.AsString(), NewValue(heldBack.back()));
                produto.table.Cancel();
                EXPECT_EQ(produto.codigoBarra.AsString(), Placeholder);
            }
        }
    }
    EXPECT_EQ(heldBack, (std::vector<int>{3, 5}));
    produto.transaction.Commit();
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"1", "1", NewValue(1)},
                                                        {"2", "1", NewValue(2)},
                                                        {"2", "2", NewValue(3)},
                                                        {"3", "1", Placeholder},
                                                        {"4", "1", NewValue(4)},
                                                        {"5", "1", Placeholder},
                                                        {"6", "1", NewValue(6)},
                                                        {"91", "1", NewValue(5) + " "}}));
    // The other user's update, then every row written once, none held back tried.
    EXPECT_EQ(UpdatesTried(db), 1 + 4);
}

// Groups of one row probe a range of one value, held at both its edges.
INSTANTIATE_TEST_SUITE_P(GroupRowsAndValues, ProdutoTableWriteGuard,
                         testing::Combine(testing::Values(1u, 10u), testing::Values(std::string("b"), std::string("70")),
                                          testing::Bool()));

// Rows queued when the transaction commits are written by the commit; one
// held back stops it, and once cancelled the commit goes through.
TEST_F(ProdutoTable, ACommitWithARowHeldBackRaisesAndGoesThroughOnceItIsCancelled)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder) +
                     InsertProduto(3, 1, Placeholder) + InsertProduto(9, 1, "b2"));
    TProdutoComponents produto(db.ConnectionName(), 1000, 10);
    produto.table.SetWriteGuard(produto.codigoBarra, produto.codigo);
    produto.table.Open();
    for (int row = 0; row < 3; ++row) {
        produto.table.Edit();
        produto.codigoBarra.SetAsString("b" + std::to_string(produto.codigo.AsInteger()));
        produto.table.Next();
    }
    EXPECT_THROW(produto.transaction.CommitRetaining(), EValueHeld);
    EXPECT_EQ(produto.codigo.AsInteger(), 2);
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
    // The guard cannot change while a row waits.
    EXPECT_THROW(produto.table.ClearWriteGuard(), std::logic_error);
    produto.table.Cancel();
    produto.transaction.CommitRetaining();
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"1", "1", "b1"}, {"2", "1", Placeholder},
                                                        {"3", "1", Placeholder}, {"9", "1", "b2"}}));
}

TEST_F(ProdutoTable, EmptyTableIsAtEofRightAfterOpen)
{
    TProdutoComponents produto(db.ConnectionName());
    produto.table.Open();
    EXPECT_TRUE(produto.table.Active());
    EXPECT_TRUE(produto.table.Eof());
    EXPECT_EQ(produto.table.CachedRowCount(), 0u);

    produto.table.First();
    EXPECT_TRUE(produto.table.Eof());
    produto.table.Next();
    EXPECT_TRUE(produto.table.Eof());
    EXPECT_THROW(produto.table.Edit(), std::logic_error);
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Browse);
}

// --- Writing ----------------------------------------------------------------

TEST_F(ProdutoTable, TextLongerThanTheFieldKeepsItsFirstThirteenCharacters)
{
    struct TCase { std::string assigned, kept; };
    const std::vector<TCase> cases = {
        {"12345678901234567", "1234567890123"},
        {"1234567890123", "1234567890123"},
        {"123456789012", "123456789012"},
        {"7", "7"},
        {"", ""},
    };
    std::string script;
    for (std::size_t i = 0; i < cases.size(); ++i)
        script += InsertProduto(static_cast<int>(i), 1, Placeholder);
    db.ExecuteScript(script);

    TProdutoComponents produto(db.ConnectionName());
    produto.table.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assigned);
        ASSERT_FALSE(produto.table.Eof());
        produto.table.Edit();
        produto.codigoBarra.SetAsString(c.assigned);
        EXPECT_EQ(produto.codigoBarra.AsString(), c.kept);
        produto.table.Next();
    }
    // The edit of the last row was written by the move past the end.
    EXPECT_TRUE(produto.table.Eof());
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Browse);
    produto.transaction.CommitRetaining();

    produto.table.First();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].assigned);
        EXPECT_EQ(produto.codigoBarra.AsString(), cases[i].kept);
        EXPECT_EQ(StoredBarcode(static_cast<int>(i), 1), cases[i].kept);
        produto.table.Next();
    }
    EXPECT_EQ(UpdatesTried(db), static_cast<long>(cases.size()));
}

// A text is cut between characters of its column's character set: a UTF-8
// column counts characters of one to four bytes, and a cut inside one would
// be refused by the database as a malformed string.
TEST(TableText, ALongTextIsCutBetweenCharactersOfItsColumnsCharacterSet)
{
    const std::string e = "\xC3\xA9";          // é, two bytes
    const std::string grin = "\xF0\x9F\x98\x80"; // four bytes
    const auto times = [](const std::string& text, int n) {
        std::string repeated;
        for (int i = 0; i < n; ++i)
            repeated += text;
        return repeated;
    };
    struct TCase { std::string column, assigned, kept; };
    const std::vector<TCase> cases = {
        {"U", times(e, 7), times(e, 7)},
        {"U", times(e, 14), times(e, 13)},
        {"U", "a" + times(e, 13), "a" + times(e, 12)},
        {"U", times(grin, 14), times(grin, 13)},
        {"UC", times(e, 14), times(e, 13)},
        {"W", times("x", 20), times("x", 13)},
        {"W", times("\xE9", 14), times("\xE9", 13)},
    };
    // Packed, and through the plain SELECT (a CHAR column takes the table
    // there), whose columns' character sets carry their collations.
    for (const std::string more : {"", ", F CHAR(1)"}) {
        SCOPED_TRACE(more.empty() ? "packed" : "plain SELECT");
        TTempDir dir;
        const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "charsets.fdb");
        std::string script = "CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, U VARCHAR(13) CHARACTER SET UTF8,"
                             " UC VARCHAR(13) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI,"
                             " W VARCHAR(13) CHARACTER SET WIN1252" + more + ");\nCOMMIT;\n";
        for (std::size_t i = 0; i < cases.size(); ++i)
            script += "INSERT INTO T (K) VALUES (" + std::to_string(i) + ");\n";
        db.ExecuteScript(script);
        {
            TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
            TIBTransaction transaction(database);
            TIBTable table(database, transaction, "T", 10, 10);
            TIntegerField k(table, "K");
            std::map<std::string, std::unique_ptr<TStringField>> fields;
            for (const char* name : {"U", "UC", "W"})
                fields[name] = std::make_unique<TStringField>(table, name, 13);
            std::optional<TStringField> f;
            if (!more.empty())
                f.emplace(table, "F", 1);
            table.Open();
            for (const auto& c : cases) {
                table.Edit();
                fields.at(c.column)->SetAsString(c.assigned);
                EXPECT_EQ(fields.at(c.column)->AsString(), c.kept) << k.AsInteger();
                table.Next();
            }
            transaction.Commit();
        }
        for (std::size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(db.Scalar("SELECT " + cases[i].column + " FROM T WHERE K = " + std::to_string(i)), cases[i].kept)
                << i;
    }
}

TEST_F(ProdutoTable, RowPutInEditButNotChangedIsNotWritten)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, "x") + InsertProduto(3, 1, std::nullopt));

    TProdutoComponents produto(db.ConnectionName());
    produto.table.Open();
    while (!produto.table.Eof()) {
        produto.table.Edit();
        EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
        produto.table.Next();
    }
    produto.table.First();
    produto.table.Edit();
    produto.table.Post();
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Browse);
    EXPECT_EQ(UpdatesTried(db), 0);

    // The same watch does see a changed row.
    produto.table.Edit();
    produto.codigoBarra.SetAsString("changed");
    produto.table.Post();
    EXPECT_EQ(UpdatesTried(db), 1);
}

TEST_F(ProdutoTable, EditOnARowAlreadyInEditKeepsItsChanges)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder));

    TProdutoComponents produto(db.ConnectionName());
    produto.table.Open();
    produto.table.Edit();
    produto.codigoBarra.SetAsString("first");
    produto.table.Edit();
    EXPECT_EQ(produto.codigoBarra.AsString(), "first");
    produto.table.Post();
    produto.transaction.CommitRetaining();
    EXPECT_EQ(StoredBarcode(1, 1), "first");
}

TEST_F(ProdutoTable, AReadOnlyTransactionReadsEveryRowAndTheServerRefusesAnyWrite)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder));

    TProdutoComponents produto(db.ConnectionName());
    produto.transaction.SetReadOnly(true);
    produto.table.Open();
    std::vector<int> read;
    for (produto.table.First(); !produto.table.Eof(); produto.table.Next())
        read.push_back(produto.codigo.AsInteger());
    EXPECT_EQ(read, (std::vector<int>{1, 2}));

    produto.table.First();
    produto.table.Edit();
    produto.codigoBarra.SetAsString("7000000000010");
    EXPECT_THROW(produto.table.Post(), EIBError);
    produto.table.Cancel();
    produto.transaction.Commit();
    EXPECT_EQ(StoredBarcode(1, 1), Placeholder);

    // The next transaction is as the server's defaults make it: it writes.
    produto.transaction.SetReadOnly(false);
    produto.table.Open();
    produto.table.Edit();
    produto.codigoBarra.SetAsString("7000000000010");
    produto.table.Post();
    produto.transaction.Commit();
    EXPECT_EQ(StoredBarcode(1, 1), "7000000000010");
}

TEST_F(ProdutoTable, ChangingARowInBrowseStateIsRefused)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder));

    TProdutoComponents produto(db.ConnectionName());
    produto.table.Open();
    EXPECT_THROW(produto.codigoBarra.SetAsString("x"), std::logic_error);
    EXPECT_EQ(produto.codigoBarra.AsString(), Placeholder);
}

struct TRetry
{
    const char* name;
    std::function<void(TIBTable&)> move;
    int codigoAfter;
};

void PrintTo(const TRetry& retry, std::ostream* out)
{
    *out << retry.name;
}

class ProdutoTableRefusedWrite : public ProdutoTable, public testing::WithParamInterface<TRetry>
{
};

TEST_P(ProdutoTableRefusedWrite, StaysInEditOnTheRowAndTheNextMoveWritesIt)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder) + InsertProduto(3, 1, Placeholder));

    TProdutoComponents produto(db.ConnectionName());
    produto.table.Open();
    produto.table.Next();
    ASSERT_EQ(produto.codigo.AsInteger(), 2);
    produto.table.Edit();
    produto.codigoBarra.SetAsString("7000000000027");

    SetSequence(db, "G_REFUSE", 1);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("refused attempt " + std::to_string(attempt));
        try {
            GetParam().move(produto.table);
            ADD_FAILURE() << "the refused write did not raise";
        } catch (const EIBError& error) {
            EXPECT_NE(std::string(error.what()).find(RefusalText), std::string::npos) << error.what();
        }
        EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
        EXPECT_FALSE(produto.table.Eof());
        EXPECT_EQ(produto.codigo.AsInteger(), 2);
        EXPECT_EQ(produto.codigoBarra.AsString(), "7000000000027");
    }
    EXPECT_EQ(UpdatesTried(db), 2);

    SetSequence(db, "G_REFUSE", 0);
    GetParam().move(produto.table);
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Browse);
    EXPECT_EQ(produto.codigo.AsInteger(), GetParam().codigoAfter);
    EXPECT_EQ(UpdatesTried(db), 3);

    produto.transaction.CommitRetaining();
    EXPECT_EQ(StoredBarcode(1, 1), Placeholder);
    EXPECT_EQ(StoredBarcode(2, 1), "7000000000027");
    EXPECT_EQ(StoredBarcode(3, 1), Placeholder);
    // The row as held by the table carries the written value too.
    produto.table.First();
    produto.table.Next();
    EXPECT_EQ(produto.codigoBarra.AsString(), "7000000000027");
}

INSTANTIATE_TEST_SUITE_P(Moves, ProdutoTableRefusedWrite,
                         testing::Values(TRetry{"Next", [](TIBTable& t) { t.Next(); }, 3},
                                         TRetry{"First", [](TIBTable& t) { t.First(); }, 1},
                                         TRetry{"Post", [](TIBTable& t) { t.Post(); }, 2}),
                         [](const testing::TestParamInfo<TRetry>& info) { return std::string(info.param.name); });

TEST_F(ProdutoTable, UnwrittenEditIsDroppedByCloseAndByDestruction)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder));
    {
        TProdutoComponents produto(db.ConnectionName());
        produto.table.Open();
        produto.table.Edit();
        produto.codigoBarra.SetAsString("dropped-close");
        produto.table.Close();
        EXPECT_EQ(produto.table.State(), TIBTable::TState::Inactive);
        EXPECT_TRUE(produto.table.Eof());

        produto.table.Open();
        EXPECT_EQ(produto.codigoBarra.AsString(), Placeholder);
        produto.table.Edit();
        produto.codigoBarra.SetAsString("dropped-gone");
    }
    EXPECT_EQ(UpdatesTried(db), 0);
    EXPECT_EQ(StoredBarcode(1, 1), Placeholder);
}

// --- Rows written in groups -----------------------------------------------------

// Ten placeholder rows written through groups of four: two full groups and
// a short last one that goes when the cursor reaches the end.
class ProdutoTableGroupedRefusal : public ProdutoTable, public testing::WithParamInterface<int>
{
protected:
    static constexpr int Rows = 10;
    static constexpr unsigned GroupRows = 4;

    void SetUp() override
    {
        ProdutoTable::SetUp();
        std::string script;
        for (int codigo = 1; codigo <= Rows; ++codigo)
            script += InsertProduto(codigo, 1, Placeholder);
        db.ExecuteScript(script);
    }

    static std::string NewBarcode(int codigo) { return "novo-" + std::to_string(codigo); }
};

TEST_P(ProdutoTableGroupedRefusal, WritesTheRowsBeforeTheRefusedOneAndStopsOnIt)
{
    const int refused = GetParam();
    SetSequence(db, "G_REFUSE_AT", refused);
    TProdutoComponents produto(db.ConnectionName(), 1000, GroupRows);
    produto.table.Open();

    std::string raised;
    while (!produto.table.Eof()) {
        const int codigo = produto.codigo.AsInteger();
        // Rows after the refused one are read with their old values.
        ASSERT_EQ(produto.codigoBarra.AsString(), Placeholder) << "CODIGO " << codigo;
        produto.table.Edit();
        produto.codigoBarra.SetAsString(NewBarcode(codigo));
        try {
            produto.table.Next();
        } catch (const EIBError& error) {
            raised = error.what();
            break;
        }
    }
    ASSERT_NE(raised.find(RefusalText), std::string::npos) << raised;
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
    EXPECT_FALSE(produto.table.Eof());
    EXPECT_EQ(produto.codigo.AsInteger(), refused);
    EXPECT_EQ(produto.codigoBarra.AsString(), NewBarcode(refused));
    EXPECT_EQ(UpdatesTried(db), refused);

    // Exactly the rows before the refused one were written.
    produto.transaction.CommitRetaining();
    for (int codigo = 1; codigo <= Rows; ++codigo)
        EXPECT_EQ(StoredBarcode(codigo, 1), codigo < refused ? NewBarcode(codigo) : Placeholder) << "CODIGO " << codigo;

    // The next move writes the refused row, and the walk finishes the rest.
    SetSequence(db, "G_REFUSE_AT", 0);
    produto.table.Next();
    while (!produto.table.Eof()) {
        ASSERT_EQ(produto.codigoBarra.AsString(), Placeholder);
        produto.table.Edit();
        produto.codigoBarra.SetAsString(NewBarcode(produto.codigo.AsInteger()));
        produto.table.Next();
    }
    produto.transaction.CommitRetaining();
    for (int codigo = 1; codigo <= Rows; ++codigo)
        EXPECT_EQ(StoredBarcode(codigo, 1), NewBarcode(codigo)) << "CODIGO " << codigo;
    EXPECT_EQ(UpdatesTried(db), Rows + 1);
}

// Rows queued before the engine's pace is known, written so that each group
// comes back soon (as the ending of a cancelled press writes them): a few
// rows first, which tell the pace, then the rest in groups of the size it
// gives. A row refused in either group stops the write as it does in one.
class ProdutoTablePacedWrite : public ProdutoTable, public testing::WithParamInterface<int>
{
};

TEST_P(ProdutoTablePacedWrite, GoesInGroupsThatEachComeBackSoon)
{
    constexpr int Queued = 39;
    std::string script;
    for (int codigo = 1; codigo <= Queued + 1; ++codigo)
        script += InsertProduto(codigo, 1, Placeholder);
    db.ExecuteScript(script);
    const int refused = GetParam();
    SetSequence(db, "G_REFUSE_AT", refused);
    TProdutoComponents produto(db.ConnectionName(), 1000, 1000);
    produto.table.Open();
    for (int row = 1; row <= Queued; ++row) {
        produto.table.Edit();
        produto.codigoBarra.SetAsString("novo-" + std::to_string(produto.codigo.AsInteger()));
        produto.table.Next();
    }
    ASSERT_EQ(produto.table.PendingRowCount(), static_cast<std::size_t>(Queued));
    ASSERT_EQ(produto.table.GroupsWritten(), 0u);

    if (refused == 0) {
        produto.table.WritePendingRowsPaced();
    } else {
        EXPECT_THROW(produto.table.WritePendingRowsPaced(), EIBError);
        EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
        EXPECT_EQ(produto.codigo.AsInteger(), refused);
    }
    const int written = refused == 0 ? Queued : refused - 1;
    EXPECT_EQ(produto.table.RowsWritten(), static_cast<std::uint64_t>(written));
    EXPECT_EQ(produto.table.PendingRowCount(), 0u);
    // The probe's few rows, then (but after a refusal among them) the rest at
    // the embedded engine's pace, in one group.
    EXPECT_EQ(produto.table.GroupsWritten(),
              refused != 0 && refused <= static_cast<int>(TWriteGroupSizer::ProbeRows) ? 1u : 2u);
    produto.transaction.CommitRetaining();
    for (int codigo = 1; codigo <= Queued + 1; ++codigo)
        EXPECT_EQ(StoredBarcode(codigo, 1), codigo <= written ? "novo-" + std::to_string(codigo) : Placeholder)
            << "CODIGO " << codigo;
}

INSTANTIATE_TEST_SUITE_P(RefusedRow, ProdutoTablePacedWrite, testing::Values(0, 5, 20),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("None") : "Row" + std::to_string(info.param);
                         });

// The first, a middle and the last row of a full group, and a row of the
// short last group.
INSTANTIATE_TEST_SUITE_P(RefusedRow, ProdutoTableGroupedRefusal, testing::Values(1, 6, 8, 10),
                         [](const testing::TestParamInfo<int>& info) { return "Row" + std::to_string(info.param); });

TEST_F(ProdutoTable, GroupedRowsAreUpdatedInKeyOrderAsOneUpdatePerRowDoes)
{
    const std::string logTrigger =
        "CREATE TABLE UPDATE_LOG (SEQ INTEGER GENERATED BY DEFAULT AS IDENTITY, CODIGO INTEGER, FILIAL INTEGER);\n"
        "SET TERM ^;\n"
        "CREATE TRIGGER PRODUTO_UPDATE_LOG FOR PRODUTO ACTIVE AFTER UPDATE AS\n"
        "BEGIN\n"
        "  INSERT INTO UPDATE_LOG (CODIGO, FILIAL) VALUES (NEW.CODIGO, NEW.FILIAL);\n"
        "END^\n"
        "SET TERM ;^\n";
    // Inserted in reverse; every third product already has a barcode.
    std::string rows;
    std::vector<TRow> expectedLog;
    for (int codigo = 40; codigo >= 1; --codigo) {
        for (int filial : {2, 1})
            rows += InsertProduto(codigo, filial, codigo % 3 == 0 ? "pronto" : Placeholder);
    }
    for (int codigo = 1; codigo <= 40; ++codigo) {
        for (int filial : {1, 2})
            if (codigo % 3 != 0)
                expectedLog.push_back({std::to_string(codigo), std::to_string(filial)});
    }

    const auto committedLog = [&](const TTestDatabase& target, unsigned groupRows) {
        target.ExecuteScript(logTrigger);
        target.ExecuteScript(rows);
        TProdutoComponents produto(target.ConnectionName(), 7, groupRows);
        produto.table.Open();
        while (!produto.table.Eof()) {
            if (produto.codigoBarra.AsString() == Placeholder) {
                produto.table.Edit();
                produto.codigoBarra.SetAsString("g" + std::to_string(groupRows));
            }
            produto.table.Next();
        }
        produto.transaction.CommitRetaining();
        return target.Query("SELECT CODIGO, FILIAL FROM UPDATE_LOG ORDER BY SEQ");
    };
    EXPECT_EQ(committedLog(db, 1), expectedLog);
    for (unsigned groupRows : {5u, 64u}) {
        SCOPED_TRACE("groups of " + std::to_string(groupRows));
        const auto grouped = TTestDatabase::CreateEmbedded(dir / ("grouped" + std::to_string(groupRows) + ".fdb"));
        grouped.LoadFixture("produto.sql");
        EXPECT_EQ(committedLog(grouped, groupRows), expectedLog);
    }
}

TEST_F(ProdutoTable, RefusedRowOfAGroupRaisesTheErrorItsOwnUpdateRaises)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder) + InsertProduto(3, 1, Placeholder));
    SetSequence(db, "G_REFUSE", 1);
    std::string single;
    try {
        db.ExecuteScript("UPDATE PRODUTO SET CODIGOBARRA = 'x' WHERE CODIGO = 2;");
    } catch (const EIBError& error) {
        single = error.what();
    }
    ASSERT_NE(single.find(RefusalText), std::string::npos) << single;

    TProdutoComponents produto(db.ConnectionName(), 1000, 4);
    produto.table.Open();
    produto.table.Next();
    produto.table.Edit();
    produto.codigoBarra.SetAsString("x");
    produto.table.Next();
    try {
        produto.table.Next();
        ADD_FAILURE() << "the refused write did not raise";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.what(), single);
    }
    EXPECT_EQ(produto.codigo.AsInteger(), 2);
    EXPECT_EQ(produto.table.State(), TIBTable::TState::Edit);
}

TEST_F(ProdutoTable, QueuedRowsAreWrittenAndCommittedWhenTheComponentsGo)
{
    std::string script;
    for (int codigo = 1; codigo <= 6; ++codigo)
        script += InsertProduto(codigo, 1, Placeholder);
    db.ExecuteScript(script);
    // The third queued row is refused: the two before it must survive.
    SetSequence(db, "G_REFUSE_AT", 3);
    {
        TProdutoComponents produto(db.ConnectionName(), 1000, 4);
        produto.table.Open();
        for (int row = 0; row < 3; ++row) {
            produto.table.Edit();
            produto.codigoBarra.SetAsString("fila");
            produto.table.Next();
        }
        EXPECT_EQ(produto.table.PendingRowCount(), 3u);
        EXPECT_EQ(UpdatesTried(db), 0);
    }
    EXPECT_EQ(UpdatesTried(db), 3);
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"1", "1", "fila"},
                                                        {"2", "1", "fila"},
                                                        {"3", "1", Placeholder},
                                                        {"4", "1", Placeholder},
                                                        {"5", "1", Placeholder},
                                                        {"6", "1", Placeholder}}));
}

// --- Destruction in any order -----------------------------------------------

// Every order of destroying the connection, the transaction, the table and a
// field, with a row written and another in an unwritten edit: the written
// row is committed by whoever ends the transaction, the edit is dropped,
// and what is left refuses to be used instead of reaching for what is gone
// (the sanitizer build catches any such reach).
TEST_F(ProdutoTable, ComponentsCanBeDestroyedInAnyOrder)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder) + InsertProduto(2, 1, Placeholder));
    enum Part { Database, Transaction, Table, Field };
    std::vector<Part> order = {Database, Transaction, Table, Field};
    const char* const names[] = {"connection", "transaction", "table", "field"};
    do {
        std::string trace;
        for (Part part : order)
            trace += std::string(trace.empty() ? "" : ", ") + names[part];
        SCOPED_TRACE("destroyed: " + trace);
        db.ExecuteScript("UPDATE PRODUTO SET CODIGOBARRA = '" + Placeholder + "';\n");

        auto database = std::make_unique<TIBDatabase>(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
        auto transaction = std::make_unique<TIBTransaction>(*database);
        auto table = std::make_unique<TIBTable>(*database, *transaction, "PRODUTO");
        auto codigo = std::make_unique<TIntegerField>(*table, "CODIGO");
        auto barcode = std::make_unique<TStringField>(*table, "CODIGOBARRA", 13);
        table->Open();
        table->Edit();
        barcode->SetAsString("written");
        table->Next();
        table->Edit();
        barcode->SetAsString("dropped");

        for (Part part : order) {
            switch (part) {
            case Database: database.reset(); break;
            case Transaction: transaction.reset(); break;
            case Table: table.reset(); break;
            case Field: barcode.reset(); break;
            }
            if (transaction && !database) {
                EXPECT_THROW(transaction->StartTransaction(), std::logic_error);
            }
            if (table && (!database || !transaction)) {
                EXPECT_THROW(table->Open(), std::logic_error);
            }
            if (barcode && !table) {
                EXPECT_THROW(barcode->AsString(), std::logic_error);
            }
        }
        codigo.reset();
        EXPECT_EQ(StoredBarcode(1, 1), "written");
        EXPECT_EQ(StoredBarcode(2, 1), Placeholder);
    } while (std::next_permutation(order.begin(), order.end()));
}

// A table whose transaction works on another connection could not be told
// when its own connection goes.
// A transaction does not end under an open cursor: Commit and Rollback
// refuse, CommitRetaining keeps the cursor going, and the ends nobody can
// refuse close it, leaving the query safe to destroy and loud if used.
TEST_F(ProdutoTable, AQueryCursorKeepsItsTransactionFromEndingUntilClosedOrReadToTheEnd)
{
    db.ExecuteScript(InsertProduto(1, 1, "7000000000017") + InsertProduto(2, 1, "7000000000024"));
    TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    database.Open();
    auto transaction = std::make_unique<TIBTransaction>(database);
    transaction->StartTransaction();

    TIBQuery query(database, *transaction, "SELECT CODIGO FROM PRODUTO ORDER BY CODIGO", {TIBQuery::TColumnKind::Integer});
    query.Open({});
    ASSERT_TRUE(query.Next());
    EXPECT_THROW(transaction->Commit(), EComponentMisuse);
    EXPECT_THROW(transaction->Rollback(), EComponentMisuse);
    transaction->CommitRetaining();
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Integer(0), 2);
    query.Close();
    transaction->Commit();

    transaction->StartTransaction();
    query.Open({});
    ASSERT_TRUE(query.Next());
    transaction.reset();
    EXPECT_THROW(query.Open({}), EComponentMisuse);
}

TEST_F(ProdutoTable, TheTransactionMustWorkOnTheTablesDatabase)
{
    TIBDatabase first(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    TIBDatabase second(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    TIBTransaction transaction(second);
    EXPECT_THROW(TIBTable(first, transaction, "PRODUTO"), std::logic_error);
}

// --- Other columns ------------------------------------------------------------

// Rows that carry every kind of value the other columns can hold: NULLs,
// empty texts, texts at their full length, single-byte accented text (the
// database and the connection use no character set), trailing blanks,
// extreme numbers and a long text blob with control and high bytes.
const char* const RichRows =
    "INSERT INTO PRODUTO VALUES (\n"
    "  1, 1, 'REF-a\xE7\xE3o-1234567890', '0000000000000',\n"
    "  '\xC1GUA SANIT\xC1RIA 1L - a\xE7\xE3o r\xE1pida, embalagem econ\xF4mica com 12 unidades XXXXXXXXXXX',\n"
    "  'Complemento com acentua\xE7\xE3o: \xE1\xE9\xED\xF3\xFA \xE2\xEA\xF4 \xE0 \xFC \xF1 \xC7 ----------------------------------',\n"
    "  'TIPO-1234567', -2147483648, 2147483647, 12, '2024-02-29', '1900-01-01',\n"
    "  9223372036854775.807, -9223372036854775.808, 'A', 0.001, -0.001, 38089000, '060',\n"
    "  5, 18, 7.5, 33.333, 1234.567, 999.999, 0, 100, 2.5, 1, 123456789012.345, 1, 2, 3,\n"
    "  'MOD-1', 4, 5, 'S', 6, 10.1, 7, 11.5, '2023-12-31', 'FORNEC-\xE7\xE3o-123456', 0.5, 0.25,\n"
    "  0.125, 0.0625, 9.99, 8, 15, 20.02, 'placeholder observation', 1, 'N', 1.1, 2.2, 3.3, 4.4, 'S',\n"
    "  49, 1.65, 100, 50, 7.6, 100, 'SIMPLES', '2030-06-15', 30, '0', '5102', 17.5, '101', 'XY',\n"
    "  'sem foto',\n"
    "  '6102', '38089419', 1.234);\n"
    "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (2, 1, '0000000000000');\n"
    "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, REFERENCIA, NOME, COMPLEMENTO, OBSERVACAO, SITUACAO, FOTO)\n"
    "  VALUES (2, 2, NULL, '', 'caf\xE9 com a\xE7\xFA" "car   ', '   ', '', '', 'sem foto');\n"
    "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, NOME, OBSERVACAO, PRECOVENDA, ULTIMAVENDA)\n"
    "  VALUES (7, 1, '7891234567895', 'P\xC3O DE A\xC7\xDA" "CAR', 'Observa\xE7\xE3o curta.', -0.5, '2000-01-01');\n"
    "COMMIT;\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK AS\n"
    "  DECLARE observacao BLOB SUB_TYPE TEXT = '';\n"
    "  DECLARE chunk VARCHAR(32000) = '';\n"
    "  DECLARE i INTEGER = 0;\n"
    "BEGIN\n"
    "  WHILE (i < 4000) DO\n"
    "  BEGIN\n"
    "    chunk = chunk || 'Linha ' || i || ': observa' || ASCII_CHAR(231) || ASCII_CHAR(227) || 'o '\n"
    "      || ASCII_CHAR(0) || ASCII_CHAR(255) || ASCII_CHAR(9) || ASCII_CHAR(13) || ASCII_CHAR(10);\n"
    "    i = i + 1;\n"
    "    IF (MOD(i, 500) = 0) THEN\n"
    "    BEGIN\n"
    "      observacao = observacao || chunk;\n"
    "      chunk = '';\n"
    "    END\n"
    "  END\n"
    "  UPDATE PRODUTO SET OBSERVACAO = :observacao WHERE CODIGO = 1 AND FILIAL = 1;\n"
    "END^\n"
    "SET TERM ;^\n";

std::string FotoAtFullLength()
{
    std::string foto = "C:\\fotos\\produtos\\";
    while (foto.size() < 251)
        foto += "\xE7";
    return foto + ".jpg";
}

TEST_F(ProdutoTable, WritingTheBarcodeLeavesEveryOtherColumnAsItWas)
{
    db.ExecuteScript(RichRows);
    db.ExecuteScript("UPDATE PRODUTO SET FOTO = " + SqlText(FotoAtFullLength()) + " WHERE CODIGO = 1;");

    const auto columns = db.Query("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                  " WHERE RDB$RELATION_NAME = 'PRODUTO' ORDER BY RDB$FIELD_POSITION");
    ASSERT_EQ(columns.size(), 77u);
    const auto barcodeColumn = std::find_if(columns.begin(), columns.end(),
                                            [](const TRow& r) { return r[0] == "CODIGOBARRA"; }) - columns.begin();
    const auto withoutBarcode = [&](std::vector<TRow> rows) {
        for (auto& row : rows) {
            EXPECT_EQ(row.size(), columns.size());
            row.erase(row.begin() + barcodeColumn);
        }
        return rows;
    };
    const std::string everything = "SELECT * FROM PRODUTO ORDER BY CODIGO, FILIAL";
    const auto before = withoutBarcode(db.Query(everything));
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(db.Scalar("SELECT NOME FROM PRODUTO WHERE CODIGO = 7"), "P\xC3O DE A\xC7\xDA" "CAR");
    ASSERT_GT(std::stol(*db.Scalar("SELECT OCTET_LENGTH(OBSERVACAO) FROM PRODUTO WHERE CODIGO = 1")), 100000)
        << "the long observation was not built";

    {
        TProdutoComponents produto(db.ConnectionName());
        produto.table.Open();
        for (int row = 0; !produto.table.Eof(); ++row) {
            produto.table.Edit();
            produto.codigoBarra.SetAsString("999999999999" + std::to_string(row));
            produto.table.Next();
        }
        produto.transaction.CommitRetaining();
    }

    EXPECT_EQ(withoutBarcode(db.Query(everything)), before);
    const auto barcodes = db.Query("SELECT CODIGOBARRA FROM PRODUTO ORDER BY CODIGO, FILIAL");
    EXPECT_EQ(barcodes, (std::vector<TRow>{{"9999999999990"}, {"9999999999991"}, {"9999999999992"}, {"9999999999993"}}));
}

// --- The test scripts themselves ----------------------------------------------

struct TScriptCase
{
    const char* name;
    std::string script;
    std::vector<std::string> statements;
};

TEST(TestScript, ATerminatorWithNothingBeforeItIsNoStatement)
{
    const TScriptCase cases[] = {
        {"stray line after a statement", "CREATE TABLE T (A INTEGER);\n;\n", {"CREATE TABLE T (A INTEGER)"}},
        {"stray line with blanks", "A;\n  ;\r\nB;\n", {"A", "B"}},
        {"only a terminator", ";\n", {}},
        {"stray terminator set by SET TERM", "SET TERM ^;\n^\nEXECUTE BLOCK AS BEGIN END^\n^\nSET TERM ;^\n;\n",
         {"EXECUTE BLOCK AS BEGIN END"}},
        {"statement over two lines", "INSERT INTO T\n  VALUES (1);\n;\n", {"INSERT INTO T\n  VALUES (1)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitScript(c.script), c.statements) << c.name;
}

TEST_F(ProdutoTable, AScriptWithStrayTerminatorsRunsItsStatements)
{
    db.ExecuteScript("CREATE TABLE T (A INTEGER);\n;\nCOMMIT;\n;\nINSERT INTO T VALUES (1);\n;\n");
    EXPECT_EQ(db.Query("SELECT A FROM T"), std::vector<TRow>{{"1"}});
}
}
