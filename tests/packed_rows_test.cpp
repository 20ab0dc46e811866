#include "components/IBDatabase.h"
#include "client/IBError.h"
#include "components/IBField.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"
#include "bulk/PackedRows.h"
#include "ProdutoComponents.h"
#include "ProdutoRows.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Many rows to a request: the table's reads, where the server packs many
// rows into each row it returns, and its writes in groups, where the rows
// travel packed the same way. What the table reads and writes must be what
// a plain SELECT and one UPDATE per row give.

namespace
{
struct TBoundField
{
    std::string name;
    bool isText;
    unsigned size; // characters of a text field
};

// A table T keyed by K INTEGER, the columns of the case after it.
struct TReadCase
{
    std::string name;
    std::string columns; // SQL, after "K INTEGER NOT NULL PRIMARY KEY, "
    std::vector<TBoundField> fields;
    std::string rows; // SQL that fills T
};

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

std::string InsertT(int key, const std::string& values)
{
    return "INSERT INTO T VALUES (" + std::to_string(key) + ", " + values + ");\n";
}

const std::vector<TReadCase> ReadCases{
    {"IntegersOfEveryWidthAndNulls",
     "I INTEGER, S SMALLINT, B BIGINT, X VARCHAR(13)",
     {{"I", false, 0}, {"S", false, 0}, {"B", false, 0}, {"X", true, 13}},
     InsertT(3, "-2147483648, -32768, 2147483647, NULL") + InsertT(1, "NULL, NULL, NULL, ''") +
         InsertT(2, "0, 0, 0, '0000000000000'") + InsertT(-7, "2147483647, 32767, -5, 'x'")},
    // 2, 3 and 4 bytes a character: up to 52 bytes in a 13-character column.
    {"MultiByteCharacterSet",
     "X VARCHAR(13) CHARACTER SET UTF8",
     {{"X", true, 13}},
     InsertT(1, "_UTF8 '" + Repeated("\xC3\xA9", 13) + "'") + InsertT(2, "_UTF8 'a\xE2\x82\xAC\xC3\xA7'") +
         InsertT(3, "_UTF8 '" + Repeated("\xF0\x9F\x98\x80", 13) + "'") + InsertT(4, "NULL")},
    // Values of 254, 255 and 256 bytes and more: the length takes two bytes.
    {"WideTextWithTwoByteLengths",
     "X VARCHAR(120) CHARACTER SET UTF8",
     {{"X", true, 120}},
     InsertT(1, "'" + Repeated("a", 120) + "'") + InsertT(2, "_UTF8 '" + Repeated("\xC3\xA7", 120) + "'") +
         InsertT(3, "_UTF8 '" + Repeated("\xE2\x82\xAC", 85) + "'") + InsertT(4, "NULL") + InsertT(5, "''")},
    // Rows too long to pack and fixed-length texts come through a plain SELECT.
    {"RowTooWideToPack",
     "X VARCHAR(130) CHARACTER SET UTF8",
     {{"X", true, 130}},
     InsertT(2, "_UTF8 '" + Repeated("\xE2\x82\xAC", 130) + "'") + InsertT(1, "NULL")},
    {"FixedLengthText", "X CHAR(5), I INTEGER", {{"X", true, 5}, {"I", false, 0}},
     InsertT(1, "'ab', 4") + InsertT(2, "NULL, NULL")},
    // Values that share many leading bytes with the row before (more than
    // a count holds), a value that begins the one before, an empty one,
    // values that share only the first byte of a character, and values
    // whose bytes after the shared ones number 14, 13 and 15 (about the
    // most the count's byte tells without a length of its own).
    {"SharedLeadingBytes",
     "X VARCHAR(200) CHARACTER SET UTF8",
     {{"X", true, 200}},
     InsertT(1, "_UTF8 '" + Repeated("\xC3\xA9", 150) + "'") +
         InsertT(2, "_UTF8 '" + Repeated("\xC3\xA9", 149) + "\xC3\xA7'") +
         InsertT(3, "_UTF8 '" + Repeated("\xC3\xA9", 150) + "'") + InsertT(4, "_UTF8 '" + Repeated("\xC3\xA9", 100) + "'") +
         InsertT(5, "''") + InsertT(6, "_UTF8 '\xC3\xA7" "a'") + InsertT(7, "_UTF8 '\xC3\xA9'") + InsertT(8, "NULL") +
         InsertT(9, "_UTF8 '\xC3\xA9" "a'") + InsertT(10, "'" + Repeated("x", 14) + "'") +
         InsertT(11, "'" + Repeated("x", 14) + Repeated("y", 13) + "'") +
         InsertT(12, "'" + Repeated("x", 15) + Repeated("z", 14) + "'")},
    // Inserted backwards, more rows than one returned row packs.
    {"RowsOverManyReturnedRows",
     "I INTEGER, X VARCHAR(13)",
     {{"I", false, 0}, {"X", true, 13}},
     "SET TERM ^;\n"
     "EXECUTE BLOCK AS DECLARE n INTEGER = 5000; BEGIN\n"
     "  WHILE (n > 0) DO BEGIN\n"
     "    INSERT INTO T VALUES (:n, IIF(MOD(:n, 5) = 0, NULL, -:n), IIF(MOD(:n, 7) = 0, NULL, 'v' || :n));\n"
     "    n = n - 1;\n"
     "  END\n"
     "END^\n"
     "SET TERM ;^\n"},
};

// The fields of T the case binds, after K. A text field keeps as many
// bytes as its size says; bytesEachCharacter makes room for texts in a
// multi-byte character set.
std::vector<std::unique_ptr<TField>> BindFields(TIBTable& table, const TReadCase& readCase,
                                                unsigned bytesEachCharacter = 1)
{
    std::vector<std::unique_ptr<TField>> fields;
    fields.push_back(std::make_unique<TIntegerField>(table, "K"));
    for (const auto& field : readCase.fields) {
        if (field.isText)
            fields.push_back(std::make_unique<TStringField>(table, field.name, field.size * bytesEachCharacter));
        else
            fields.push_back(std::make_unique<TIntegerField>(table, field.name));
    }
    return fields;
}

void PrintTo(const TReadCase& readCase, std::ostream* out)
{
    *out << readCase.name;
}

// An empty database on the test server, or in a local file.
TTestDatabase NewDatabase(const std::filesystem::path& file, bool overServer)
{
    return overServer ? TTestDatabase::CreateOnServer(file) : TTestDatabase::CreateEmbedded(file);
}

class PackedRead : public testing::TestWithParam<std::tuple<TReadCase, bool>>
{
};

TEST_P(PackedRead, TheTableReadsWhatAPlainSelectReads)
{
    const auto& [readCase, overServer] = GetParam();
    if (overServer)
        REQUIRE_TEST_SERVER();
    TTempDir dir;
    const TTestDatabase db = NewDatabase(dir / "t.fdb", overServer);
    db.ExecuteScript("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, " + readCase.columns + ");\nCOMMIT;\n");
    db.ExecuteScript(readCase.rows);

    std::string selected = "K";
    for (const auto& field : readCase.fields)
        selected += ", " + field.name;
    const std::vector<TRow> expected = db.Query("SELECT " + selected + " FROM T ORDER BY K");
    ASSERT_FALSE(expected.empty());

    TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
    TIBTransaction transaction(database);
    TIBTable table(database, transaction, "T", 1000);
    const auto fields = BindFields(table, readCase);
    std::vector<TRow> read;
    for (table.Open(); !table.Eof(); table.Next()) {
        TRow row;
        for (const auto& field : fields) {
            if (field->IsNull())
                row.emplace_back();
            else if (auto* text = dynamic_cast<TStringField*>(field.get()))
                row.emplace_back(text->AsString());
            else
                row.emplace_back(std::to_string(static_cast<TIntegerField&>(*field).AsInteger()));
        }
        read.push_back(row);
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(table.RowsRead(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedRead, testing::Combine(testing::ValuesIn(ReadCases), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Server" : "Embedded");
                         });

// The rows as they stand after each is given the values of the row after it
// (the last one the first's), where those are not NULL: a field is never
// set to NULL.
std::vector<TRow> EachGivenTheNextRowsValues(const std::vector<TRow>& rows)
{
    std::vector<TRow> given = rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TRow& next = rows[(r + 1) % rows.size()];
        for (std::size_t f = 1; f < next.size(); ++f) {
            if (next[f])
                given[r][f] = next[f];
        }
    }
    return given;
}

class PackedWrite : public testing::TestWithParam<TReadCase>
{
};

// Rows written in groups travel told by how they differ from the row
// before: whatever the values, what is committed is what was set. Written
// once in groups that take every row and once in groups of two rows, so
// both the first row of a group and the rows after it are checked.
TEST_P(PackedWrite, TheTableWritesTheValuesSet)
{
    const TReadCase& writeCase = GetParam();
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "t.fdb");
    db.ExecuteScript("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, " + writeCase.columns + ");\nCOMMIT;\n");
    db.ExecuteScript(writeCase.rows);
    std::string selected = "K";
    for (const auto& field : writeCase.fields)
        selected += ", " + field.name;
    const std::string select = "SELECT " + selected + " FROM T ORDER BY K";

    // Also with every row told whole, the form the benchmark measures the
    // difference against.
    for (const auto& [groupRows, deltaRows] : {std::pair{100000u, true}, {2u, true}, {100000u, false}}) {
        SCOPED_TRACE("groups of " + std::to_string(groupRows) + (deltaRows ? "" : ", rows told whole"));
        const std::vector<TRow> before = db.Query(select);
        const std::vector<TRow> expected = EachGivenTheNextRowsValues(before);
        {
            TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment(), CurrentSqlDialect);
            TIBTransaction transaction(database);
            TIBTable table(database, transaction, "T", 1000, groupRows);
            table.SetForms({.deltaRows = deltaRows});
            // UTF8 takes up to four bytes a character.
            const auto fields = BindFields(table, writeCase, 4);
            std::size_t r = 0;
            for (table.Open(); !table.Eof(); table.Next(), ++r) {
                ASSERT_LT(r, before.size());
                const TRow& next = before[(r + 1) % before.size()];
                table.Edit();
                for (std::size_t f = 1; f < fields.size(); ++f) {
                    if (!next[f])
                        continue;
                    if (auto* text = dynamic_cast<TStringField*>(fields[f].get()))
                        text->SetAsString(*next[f]);
                    else
                        static_cast<TIntegerField&>(*fields[f]).SetAsInteger(std::stoi(*next[f]));
                }
            }
            transaction.Commit();
        }
        EXPECT_EQ(db.Query(select), expected);
    }
}

// A packed integer is its decimal text and nothing else: a stream cut or
// shifted by a byte must fail, not give a number read from part of it.
TEST(PackedIntegers, OnlyAWholeDecimalTextIsANumber)
{
    EXPECT_EQ(PackedRows::IntegerFromText("123"), 123);
    EXPECT_EQ(PackedRows::IntegerFromText("-2147483648"), -2147483647 - 1);
    for (const char* malformed : {"", "12x", "123 ", "1\x02", "x1", "2147483648"})
        EXPECT_THROW(PackedRows::IntegerFromText(malformed), std::runtime_error) << '"' << malformed << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedWrite, testing::ValuesIn(ReadCases),
                         [](const auto& info) { return info.param.name; });

// PRODUTO with its barcode in a multi-byte character set: a barcode slot of
// 52 bytes, which capped a group at 564 rows when groups were sized by the
// longest value rather than by the values they carry.
TEST(PackedWrite, AGroupInAMultiByteCharacterSetHoldsWhatItsBytesAllow)
{
    constexpr int Rows = 3000;
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "utf8.fdb");
    db.ExecuteScript("CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, "
                     "CODIGOBARRA VARCHAR(13) CHARACTER SET UTF8, PRIMARY KEY (CODIGO, FILIAL));\nCOMMIT;\n");
    db.LoadFixture("produto_write_guard.sql");
    db.ExecuteScript("SET TERM ^;\n"
                     "EXECUTE BLOCK AS DECLARE n INTEGER = 1; BEGIN\n"
                     "  WHILE (n <= " + std::to_string(Rows) + ") DO BEGIN\n"
                     "    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (:n, 1, '0000000000000');\n"
                     "    n = n + 1;\n"
                     "  END\n"
                     "END^\n"
                     "SET TERM ;^\n");
    // Two-byte characters, up to the 13 bytes the field keeps.
    const auto newBarcode = [](int codigo) {
        return codigo % 2 ? "\xC3\xA9-" + std::to_string(codigo) : Repeated("\xC3\xA9", 6) + "x";
    };

    TProdutoComponents produto(db.ConnectionName(), 1000, Rows);
    for (produto.table.Open(); !produto.table.Eof(); produto.table.Next()) {
        produto.table.Edit();
        produto.codigoBarra.SetAsString(newBarcode(produto.codigo.AsInteger()));
    }
    produto.transaction.CommitRetaining();

    EXPECT_EQ(produto.table.RowsWritten(), static_cast<std::uint64_t>(Rows));
    EXPECT_LT(produto.table.GroupsWritten(), static_cast<std::uint64_t>(Rows / 564));
    EXPECT_EQ(UpdatesTried(db), Rows);
    const auto rows = CommittedBarcodes(db);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Rows));
    for (int i = 0; i < Rows; ++i)
        ASSERT_EQ(rows[i][2], newBarcode(i + 1)) << "CODIGO " << i + 1;
}

// What gfix -v -full (read only) says of a database file: empty when clean.
std::string ValidationReport(const std::filesystem::path& file)
{
    const std::string command = "gfix -v -full -n '" + file.string() + "' 2>&1; echo \"exit $?\"";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "gfix did not start";
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        output += buffer.data();
    pclose(pipe);
    return output;
}

// A refused row's update is undone whole, wherever it is in its group: its
// record, its barcode's index entry, and what its trigger wrote to another
// table, with that table's index and foreign key. The refusal comes after
// all of them, from a later trigger.
class RefusedGroupRow : public testing::TestWithParam<int>
{
};

TEST_P(RefusedGroupRow, LeavesNothingBehind)
{
    constexpr int Rows = 10;
    constexpr unsigned GroupRows = 4;
    const int refused = GetParam();
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    db.ExecuteScript(std::string(MinimalProdutoTable) +
                     "CREATE INDEX PRODUTOPORCODIGOBARRA ON PRODUTO (CODIGOBARRA, FILIAL);\n"
                     "CREATE TABLE BARCODE_LOG (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, "
                     "BARRA VARCHAR(13), FOREIGN KEY (CODIGO, FILIAL) REFERENCES PRODUTO (CODIGO, FILIAL));\n"
                     "CREATE INDEX BARCODE_LOG_BARRA ON BARCODE_LOG (BARRA);\n"
                     "CREATE SEQUENCE G_REFUSE_CODIGO;\n"
                     "CREATE EXCEPTION E_GRAVACAO_RECUSADA 'Gravacao de PRODUTO recusada pelo teste';\n"
                     "COMMIT;\n"
                     "SET TERM ^;\n"
                     "CREATE TRIGGER PRODUTO_LOG FOR PRODUTO ACTIVE AFTER UPDATE POSITION 0 AS\n"
                     "BEGIN\n"
                     "  INSERT INTO BARCODE_LOG VALUES (NEW.CODIGO, NEW.FILIAL, NEW.CODIGOBARRA);\n"
                     "END^\n"
                     "CREATE TRIGGER PRODUTO_REFUSE FOR PRODUTO ACTIVE AFTER UPDATE POSITION 10 AS\n"
                     "BEGIN\n"
                     "  IF (NEW.CODIGO = GEN_ID(G_REFUSE_CODIGO, 0)) THEN EXCEPTION E_GRAVACAO_RECUSADA;\n"
                     "END^\n"
                     "SET TERM ;^\n");
    std::string rows;
    for (int codigo = 1; codigo <= Rows; ++codigo)
        rows += InsertProduto(codigo, 1, Placeholder);
    db.ExecuteScript(rows);
    SetSequence(db, "G_REFUSE_CODIGO", refused);
    const auto newBarcode = [](int codigo) { return "novo-" + std::to_string(codigo); };

    {
        TProdutoComponents produto(db.ConnectionName(), 1000, GroupRows);
        std::string raised;
        for (produto.table.Open(); !produto.table.Eof() && raised.empty();) {
            produto.table.Edit();
            produto.codigoBarra.SetAsString(newBarcode(produto.codigo.AsInteger()));
            try {
                produto.table.Next();
            } catch (const EIBError& error) {
                raised = error.what();
            }
        }
        ASSERT_NE(raised.find(RefusalText), std::string::npos) << raised;
        EXPECT_EQ(produto.codigo.AsInteger(), refused);
        produto.transaction.Commit();
    }

    std::vector<TRow> logged;
    for (int codigo = 1; codigo < refused; ++codigo)
        logged.push_back({std::to_string(codigo), "1", newBarcode(codigo)});
    EXPECT_EQ(db.Query("SELECT CODIGO, FILIAL, BARRA FROM BARCODE_LOG ORDER BY CODIGO"), logged);
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO WHERE CODIGO = " + std::to_string(refused)), Placeholder);
    // Through the indexes: the refused barcode is found nowhere.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGOBARRA = '" + newBarcode(refused) + "'"), "0");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM BARCODE_LOG WHERE BARRA = '" + newBarcode(refused) + "'"), "0");
    // No log row refers to the refused product: it can go.
    db.ExecuteScript("DELETE FROM PRODUTO WHERE CODIGO = " + std::to_string(refused) + ";");
    EXPECT_EQ(ValidationReport(dir / "produto.fdb"), "exit 0\n");
}

// The first row of the first group, a middle row, and the last row of the
// short last group.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedGroupRow, testing::Values(1, 6, 10),
                         [](const auto& info) { return "Row" + std::to_string(info.param); });
}
