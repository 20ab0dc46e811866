// The preview (--previa) and the list of barcodes given (--lista), run as a
// script runs them: the built program in a process of its own, on embedded
// databases.

#include "BarcodeList.h"
#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ScriptRun.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string ListBom = "\xEF\xBB\xBF";
const std::string ListHeader = "CODIGO;FILIAL;CODIGOBARRA\n";
const std::string PreviewFirstLineUtf8 = "Pr\xC3\xA9via: nada foi gravado.\n";

// Every column of every product, in key order.
std::vector<TRow> EveryProdutoColumn(const TTestDatabase& db)
{
    return db.Query("SELECT * FROM PRODUTO ORDER BY CODIGO, FILIAL");
}

// The rows whose barcode changed from `before` to `after` (CommittedBarcodes
// of the same keys), with their new barcode.
std::vector<TRow> BarcodesChanged(const std::vector<TRow>& before, const std::vector<TRow>& after)
{
    std::vector<TRow> changed;
    EXPECT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (before[i][2] != after[i][2])
            changed.push_back(after[i]);
    }
    return changed;
}

// Key and barcode rows as the preview prints them and as the list holds them.
std::string GivenAsLines(const std::vector<TRow>& rows, char separator)
{
    std::string lines;
    for (const TRow& row : rows)
        lines += row[0].value_or("?") + separator + row[1].value_or("") + separator + row[2].value_or("?") + '\n';
    return lines;
}

std::string GivenAsList(const std::vector<TRow>& rows)
{
    return ListBom + ListHeader + GivenAsLines(rows, ';');
}

// A folder with a settings file naming an embedded database in it.
class ScriptFolder : public testing::Test
{
protected:
    void SetUp() override { WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n"); }

    // The table with or without an index that leads with the barcode (the
    // press then finds the holders of a barcode as it writes, or reads them
    // first), and the watch on its updates.
    void MakeTable(bool barcodeIndexed)
    {
        if (barcodeIndexed)
            db.LoadFixture("produto.sql");
        else
            db.ExecuteScript(MinimalProdutoTable);
        db.LoadFixture("produto_write_guard.sql");
    }

    TScriptRunResult Run(const QStringList& arguments) const { return RunScript(dir.Path(), arguments); }

    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
};

struct TPreviewCatalogue
{
    const char* name;
    bool barcodeIndexed;
    std::string rows;       // INSERT statements
    std::size_t givenRows;  // how many a press gives a barcode
    std::string table = {}; // CREATE TABLE PRODUTO, when not the usual one
    std::string pressOut = {}; // the press's standard output (UTF-8), where the case pins it
};

void PrintTo(const TPreviewCatalogue& catalogue, std::ostream* out)
{
    *out << catalogue.name;
}

std::string PlaceholderProducts(int first, int last, int filial)
{
    std::string rows;
    for (int codigo = first; codigo <= last; ++codigo)
        rows += InsertProduto(codigo, filial, Placeholder);
    return rows;
}

std::string EvenPlaceholderProducts(int first, int last, int filial)
{
    std::string rows;
    for (int codigo = first; codigo <= last; ++codigo) {
        if (codigo % 2 == 0)
            rows += InsertProduto(codigo, filial, Placeholder);
    }
    return rows;
}

// PlaceholderProducts 1000 + k holding the barcode generated for k.
std::string BarcodeHolders(std::initializer_list<int> codigos)
{
    std::string rows;
    for (int codigo : codigos)
        rows += InsertProduto(1000 + codigo, 1, ExpectedBarcode(codigo));
    return rows;
}

// Taken barcodes: 1 and 4 held by other products, 2 by a product with a
// negative code; 3 holds its own barcode in another branch, which takes
// nothing from it.
const std::string TakenCodesCatalogue = InsertProduto(1, 1, Placeholder) + InsertProduto(1, 2, Placeholder) +
                               InsertProduto(2, 1, Placeholder) + InsertProduto(3, 1, Placeholder) +
                               InsertProduto(3, 2, ExpectedBarcode(3)) + InsertProduto(4, 1, Placeholder) +
                               InsertProduto(5, 1, Placeholder) + InsertProduto(6, 3, Placeholder) +
                               InsertProduto(-2, 1, ExpectedBarcode(2)) + BarcodeHolders({1, 4});

// Three hundred products, the even ones in a second branch too, five rows
// of them with barcodes others hold, spread through the walk.
const std::string ManyWithTakenCodesCatalogue = PlaceholderProducts(1, 300, 1) + EvenPlaceholderProducts(1, 300, 2) + BarcodeHolders({7, 150, 151, 299});

// Tables on which "another product holds this barcode" has edges: the
// database's equality, not the bytes, decides it, and a NULL or a code
// wider than 32 bits is another product's.
const std::string FoldingCollationTable =
    "CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, "
    "CODIGOBARRA VARCHAR(13) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI, PRIMARY KEY (CODIGO, FILIAL));\nCOMMIT;\n";
const std::string SingleByteCollationTable =
    "CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, "
    "CODIGOBARRA VARCHAR(13) CHARACTER SET ISO8859_1 COLLATE PT_BR, PRIMARY KEY (CODIGO, FILIAL));\nCOMMIT;\n";
const std::string WithoutKeyTable =
    "CREATE TABLE PRODUTO (CODIGO INTEGER, FILIAL INTEGER, CODIGOBARRA VARCHAR(13));\nCOMMIT;\n";
const std::string WideCodeTable =
    "CREATE TABLE PRODUTO (CODIGO BIGINT NOT NULL, FILIAL INTEGER NOT NULL, CODIGOBARRA VARCHAR(13), "
    "PRIMARY KEY (CODIGO, FILIAL));\nCOMMIT;\n";

// Product 91 holds 1100's barcode with a fullwidth 7 (UTF-8 EF BC 97), which
// UNICODE_CI_AI finds equal to the 7; product 92 holds 1203's with a
// superscript 1 (Latin-1 B9), which PT_BR finds equal to the 1.
std::string WithFirstReplaced(std::string text, char digit, const std::string& by)
{
    return text.replace(text.find(digit), 1, by);
}
const std::string FoldedHolderCatalogue = PlaceholderProducts(1100, 1101, 1) +
                                          InsertProduto(91, 1, WithFirstReplaced(ExpectedBarcode(1100), '7', "\xEF\xBC\x97"));
const std::string SingleByteFoldedHolderCatalogue =
    PlaceholderProducts(1203, 1204, 1) + InsertProduto(92, 1, WithFirstReplaced(ExpectedBarcode(1203), '1', "\xB9"));
// A placeholder without a code keeps it; one without a branch is given its
// barcode; a holder without a code holds product 5's.
const std::string NullCodesCatalogue =
    PlaceholderProducts(5, 6, 1) + "INSERT INTO PRODUTO VALUES (NULL, 1, '0000000000000');\n" +
    "INSERT INTO PRODUTO VALUES (NULL, 2, '" + ExpectedBarcode(5) + "');\n" +
    "INSERT INTO PRODUTO VALUES (7, NULL, '0000000000000');\n";
const std::string NullCodesPressOut =
    "Acabou\n1 produto(s) sem CODIGO ficaram sem c\xC3\xB3" "digo de barras.\n"
    "1 produto(s) ficaram sem c\xC3\xB3" "digo de barras: o c\xC3\xB3" "digo gerado j\xC3\xA1 pertence a outro "
    "produto (CODIGO 5).\n5\n";
// A product whose code is wider than 32 bits holds product 5's barcode.
const std::string WideCodeHolderCatalogue =
    PlaceholderProducts(5, 6, 1) + "INSERT INTO PRODUTO VALUES (99999999999, 1, '" + ExpectedBarcode(5) + "');\n";

const TPreviewCatalogue PreviewCatalogues[] = {
    {"placeholders in several branches", true,
     InsertProduto(1, 1, Placeholder) + InsertProduto(1, 2, Placeholder) + InsertProduto(1, 3, Placeholder) +
         InsertProduto(2, 1, "7891234567895") + InsertProduto(3, 2, Placeholder) +
         InsertProduto(2147483647, 1, Placeholder),
     5},
    {"negative codes", true,
     InsertProduto(-7, 1, Placeholder) + InsertProduto(-7, 2, Placeholder) + InsertProduto(-1, 1, Placeholder) +
         InsertProduto(0, 1, Placeholder) + InsertProduto(4, 1, Placeholder) + InsertProduto(5, 1, std::nullopt) +
         InsertProduto(6, 1, ""),
     2},
    {"taken codes, found as written", true, TakenCodesCatalogue, 3},
    {"taken codes, read first", false, TakenCodesCatalogue, 3},
    {"many rows and taken codes, found as written", true, ManyWithTakenCodesCatalogue, 445},
    {"many rows and taken codes, read first", false, ManyWithTakenCodesCatalogue, 445},
    {"nothing to give", true, InsertProduto(1, 1, "7891234567895") + InsertProduto(-1, 1, Placeholder), 0},
    {"a holder the collation folds, found as written", true, FoldedHolderCatalogue, 1, FoldingCollationTable},
    {"a holder the collation folds, read first", false, FoldedHolderCatalogue, 1, FoldingCollationTable},
    {"a holder a single-byte collation folds, found as written", true, SingleByteFoldedHolderCatalogue, 1,
     SingleByteCollationTable},
    {"a holder a single-byte collation folds, read first", false, SingleByteFoldedHolderCatalogue, 1,
     SingleByteCollationTable},
    {"codes and branches without a value, found as written", true, NullCodesCatalogue, 2, WithoutKeyTable,
     NullCodesPressOut},
    {"codes and branches without a value, read first", false, NullCodesCatalogue, 2, WithoutKeyTable,
     NullCodesPressOut},
    {"a holder with a code wider than 32 bits, found as written", true, WideCodeHolderCatalogue, 1, WideCodeTable},
    {"a holder with a code wider than 32 bits, read first", false, WideCodeHolderCatalogue, 1, WideCodeTable},
};

class PreviewOfACatalogue : public ScriptFolder, public testing::WithParamInterface<TPreviewCatalogue>
{
};

TEST_P(PreviewOfACatalogue, ListsRowForRowWhatThePressThenGivesAndWritesNothing)
{
    if (GetParam().table.empty()) {
        MakeTable(GetParam().barcodeIndexed);
    } else {
        db.ExecuteScript(GetParam().table +
                         (GetParam().barcodeIndexed
                              ? "CREATE INDEX PRODUTOPORCODIGOBARRA ON PRODUTO (CODIGOBARRA, FILIAL);\nCOMMIT;\n"
                              : ""));
        db.LoadFixture("produto_write_guard.sql");
    }
    db.ExecuteScript(GetParam().rows);
    const std::vector<TRow> before = EveryProdutoColumn(db);
    const std::vector<TRow> barcodesBefore = CommittedBarcodes(db);

    const auto preview = Run({"--sem-janela", "--previa", "--lista", "previa.csv"});
    EXPECT_EQ(preview.exitStatus, 0) << preview.err;
    EXPECT_EQ(preview.err, "");
    EXPECT_EQ(EveryProdutoColumn(db), before) << "the preview changed the database";
    EXPECT_EQ(UpdatesTried(db), 0);

    const auto press = Run({"--sem-janela", "--lista", "dados.csv"});
    EXPECT_EQ(press.exitStatus, 0) << press.err;
    EXPECT_EQ(press.err, "");
    if (!GetParam().pressOut.empty()) {
        EXPECT_EQ(press.out, GetParam().pressOut);
    }
    const std::vector<TRow> given = BarcodesChanged(barcodesBefore, CommittedBarcodes(db));
    EXPECT_EQ(given.size(), GetParam().givenRows);
    for (const TRow& row : given)
        EXPECT_EQ(row[2], ExpectedBarcode(std::stoi(*row[0])));

    // The preview's lines are the rows the press gave, then the press's own
    // message (and the products left without a barcode) under its first line.
    EXPECT_EQ(preview.out, GivenAsLines(given, ' ') + PreviewFirstLineUtf8 + press.out);
    EXPECT_EQ(FileBytes(dir / "dados.csv"), GivenAsList(given));
    EXPECT_EQ(FileBytes(dir / "previa.csv"), GivenAsList(given));
    // No temporary file left behind.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"dados.csv", "previa.csv", "produto.fdb", "tovarind.txt"}));
}

INSTANTIATE_TEST_SUITE_P(PreviewCatalogues, PreviewOfACatalogue, testing::ValuesIn(PreviewCatalogues),
                         [](const testing::TestParamInfo<TPreviewCatalogue>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

struct TListRefusal
{
    const char* name;
    std::string rows;
    long refusedUpdate;
};

class ListAfterARefusedRow : public ScriptFolder, public testing::WithParamInterface<TListRefusal>
{
};

TEST_P(ListAfterARefusedRow, HoldsExactlyTheRowsCommitted)
{
    MakeTable(true);
    db.ExecuteScript(GetParam().rows);
    const std::vector<TRow> before = CommittedBarcodes(db);
    SetSequence(db, "G_REFUSE_AT", GetParam().refusedUpdate);

    const auto run = Run({"--sem-janela", "--lista", "dados.csv"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(RefusalText), std::string::npos) << run.err;
    EXPECT_EQ(UpdatesTried(db), GetParam().refusedUpdate);
    const std::vector<TRow> given = BarcodesChanged(before, CommittedBarcodes(db));
    EXPECT_EQ(given.size(), static_cast<std::size_t>(GetParam().refusedUpdate - 1));
    EXPECT_EQ(FileBytes(dir / "dados.csv"), GivenAsList(given));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ListAfterARefusedRow,
    testing::Values(TListRefusal{"FourthOfSix", PlaceholderProducts(1, 6, 1), 4},
                    // Product 2's barcode is held: its row is kept back, and
                    // the fifth product's update, the fourth tried, is refused.
                    TListRefusal{"AfterAHeldRow", PlaceholderProducts(1, 8, 1) + BarcodeHolders({2}), 4},
                    // Product 6's barcode is held, later in the same group
                    // as product 2, whose update is refused: the refusal
                    // stops the press, and only product 1 was written.
                    TListRefusal{"BeforeAHeldRow", PlaceholderProducts(1, 8, 1) + BarcodeHolders({6}), 2},
                    TListRefusal{"TheFirst", PlaceholderProducts(1, 3, 1) + PlaceholderProducts(1, 3, 2), 1}),
    [](const testing::TestParamInfo<TListRefusal>& info) { return std::string(info.param.name); });

TEST_F(ScriptFolder, ListReplacesAnEarlierListKeepingItsPermissions)
{
    MakeTable(true);
    db.ExecuteScript(PlaceholderProducts(1, 2, 1));
    WriteFile(dir / "dados.csv", ListBom + ListHeader + "9;1;7000000000096\n");
    ASSERT_EQ(::chmod((dir / "dados.csv").c_str(), 0640), 0);

    const auto run = Run({"--sem-janela", "--lista", "dados.csv"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(FileBytes(dir / "dados.csv"),
              ListBom + ListHeader + "1;1;" + ExpectedBarcode(1) + "\n2;1;" + ExpectedBarcode(2) + "\n");
    struct stat status {};
    ASSERT_EQ(::stat((dir / "dados.csv").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A spreadsheet on Windows saves the list again with CR LF line ends: it is
// still an earlier list.
TEST_F(ScriptFolder, AnEarlierListSavedWithWindowsLineEndsIsReplaced)
{
    MakeTable(true);
    db.ExecuteScript(PlaceholderProducts(1, 1, 1));
    WriteFile(dir / "dados.csv", ListBom + "CODIGO;FILIAL;CODIGOBARRA\r\n9;1;7000000000096\r\n");

    const auto run = Run({"--sem-janela", "--lista", "dados.csv"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(FileBytes(dir / "dados.csv"), ListBom + ListHeader + "1;1;" + ExpectedBarcode(1) + "\n");
}

// The list is written into a file beside it, named after it, which a run
// killed before its end would leave behind where it is found; a run that
// ends takes it away.
TEST(BarcodeListFile, IsWrittenBesideTheListUnderANameThatIsFound)
{
    TTempDir dir;
    const std::string path = (dir / "etiquetas.csv").string();
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    {
        TBarcodeList list(path, path);
        const std::vector<std::string> during = names();
        ASSERT_EQ(during.size(), 1u);
        EXPECT_TRUE(during[0].starts_with("etiquetas.csv.parcial-")) << during[0];
        EXPECT_EQ(during[0].size(), std::string("etiquetas.csv.parcial-").size() + 6);
    }
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(ScriptFolder, AListInAnotherFolderIsWrittenThere)
{
    MakeTable(false);
    db.ExecuteScript(PlaceholderProducts(7, 7, 2));
    fs::create_directory(dir / "etiquetas");

    const auto run = Run({"--lista", (dir / "etiquetas" / "hoje.csv").string().c_str(), "--sem-janela"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(FileBytes(dir / "etiquetas" / "hoje.csv"), ListBom + ListHeader + "7;2;" + ExpectedBarcode(7) + "\n");
}

struct TScriptBadInput
{
    const char* name;
    QStringList arguments;
    std::string message; // the start of standard error
};

class BadInput : public ScriptFolder, public testing::WithParamInterface<TScriptBadInput>
{
};

TEST_P(BadInput, IsRefusedWithAClearMessageAndStatus64BeforeAnythingIsRead)
{
    MakeTable(true);
    db.ExecuteScript(PlaceholderProducts(1, 3, 1));
    fs::create_directory(dir / "pasta");
    fs::create_symlink(dir / "alvo.csv", dir / "elo.csv");
    WriteFile(dir / "alvo.csv", "kept\n");
    const std::string databaseBytes = FileBytes(dir / "produto.fdb");
    const std::vector<std::string> names = dir.FileNames();

    const auto run = Run(GetParam().arguments);
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(GetParam().message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    // Not even opened: an attachment alone would rewrite the database header.
    EXPECT_EQ(FileBytes(dir / "produto.fdb"), databaseBytes);
    EXPECT_EQ(dir.FileNames(), names);
    EXPECT_EQ(FileBytes(dir / "alvo.csv"), "kept\n");
}

const std::string ListUsageFirstLine = "Uso: AtualizaBarras [--sem-janela [--previa] [--lista ARQUIVO]]\n";

INSTANTIATE_TEST_SUITE_P(
    Arguments, BadInput,
    testing::Values(
        TScriptBadInput{"UnknownOption", {"--sem-janela", "--prévia"},
                  "AtualizaBarras: argumentos n\xC3\xA3o reconhecidos: --sem-janela --pr"},
        TScriptBadInput{"ListWithoutAFile", {"--sem-janela", "--lista"},
                  "AtualizaBarras: --lista precisa do nome do arquivo da lista.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"ListFollowedByAnOption", {"--sem-janela", "--lista", "--previa"},
                  "AtualizaBarras: --lista precisa do nome do arquivo da lista.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"PreviewTwice", {"--sem-janela", "--previa", "--previa"},
                  "AtualizaBarras: --previa foi dado mais de uma vez.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"ListTwice", {"--sem-janela", "--lista", "a.csv", "--lista", "b.csv"},
                  "AtualizaBarras: --lista foi dado mais de uma vez.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"WithoutWindowTwice", {"--sem-janela", "--sem-janela"},
                  "AtualizaBarras: --sem-janela foi dado mais de uma vez.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"PreviewWithoutTheScriptMode", {"--previa"},
                  "AtualizaBarras: --previa s\xC3\xB3 vale com --sem-janela.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"ListWithoutTheScriptMode", {"--lista", "a.csv"},
                  "AtualizaBarras: --lista s\xC3\xB3 vale com --sem-janela.\n\n" + ListUsageFirstLine},
        TScriptBadInput{"ListIsAFolder", {"--sem-janela", "--lista", "pasta"},
                  "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em pasta: \xC3\xA9 uma pasta.\n"},
        TScriptBadInput{"ListInAFolderThatDoesNotExist", {"--sem-janela", "--previa", "--lista", "nada/lista.csv"},
                  "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em nada/lista.csv: a pasta n\xC3\xA3o existe.\n"},
        TScriptBadInput{"ListUnderAFile", {"--sem-janela", "--lista", "alvo.csv/lista.csv"},
                  "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em alvo.csv/lista.csv: a pasta n\xC3\xA3o existe.\n"},
        TScriptBadInput{"ListIsASymbolicLink", {"--sem-janela", "--lista", "elo.csv"},
                  "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em elo.csv: j\xC3\xA1 existe e n\xC3\xA3o \xC3\xA9 "
                  "um arquivo comum.\n"},
        TScriptBadInput{"ListWouldReplaceTheSettingsFile", {"--sem-janela", "--lista", "tovarind.txt"},
                        "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em tovarind.txt: o arquivo existe e "
                        "n\xC3\xA3o \xC3\xA9 uma lista de c\xC3\xB3" "digos de barras; n\xC3\xA3o ser\xC3\xA1 "
                        "substitu\xC3\xAD" "do.\n"},
        TScriptBadInput{"ListWouldReplaceTheDatabase", {"--sem-janela", "--previa", "--lista", "produto.fdb"},
                        "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em produto.fdb: o arquivo existe e "
                        "n\xC3\xA3o \xC3\xA9 uma lista"},
        TScriptBadInput{"ListIsADevice", {"--sem-janela", "--lista", "/dev/null"},
                  "AtualizaBarras: a lista n\xC3\xA3o pode ser gravada em /dev/null: j\xC3\xA1 existe e n\xC3\xA3o "
                  "\xC3\xA9 um arquivo comum.\n"}),
    [](const testing::TestParamInfo<TScriptBadInput>& info) { return std::string(info.param.name); });
// CODIGO and FILIAL are read as integers. A text, a fraction or a floating
// point number read so would make two products one ('7' and '07', 7.00 and
// 7.40 would both get product 7's barcode): such a table is refused before
// any row is read, by the preview and the press alike, with the table, the
// list and the database's updates untouched. Every whole-number type reads.
struct TColumnTypes
{
    const char* name;
    const char* codigo;
    const char* filial;
    std::string rows;               // two products and more, all with the placeholder
    const char* refusedColumn;      // none: the press gives each its barcode
    bool barcodeIndexed = true;
};

class ProdutoColumnTypes : public ScriptFolder, public testing::WithParamInterface<TColumnTypes>
{
};

std::string PlaceholderRow(const std::string& codigo, const std::string& filial)
{
    return "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (" + codigo + ", " + filial + ", '" +
           Placeholder + "');\n";
}

TEST_P(ProdutoColumnTypes, AreWholeNumbersOrTheTableIsRefusedBeforeAnythingIsRead)
{
    const TColumnTypes& types = GetParam();
    db.ExecuteScript(std::string("CREATE TABLE PRODUTO (CODIGO ") + types.codigo + " NOT NULL, FILIAL " +
                     types.filial + " NOT NULL, CODIGOBARRA VARCHAR(13), PRIMARY KEY (CODIGO, FILIAL));\n" +
                     (types.barcodeIndexed ? "CREATE INDEX PRODUTOPORCODIGOBARRA ON PRODUTO (CODIGOBARRA);\n" : "") +
                     "COMMIT;\n");
    db.LoadFixture("produto_write_guard.sql");
    // A barcode in the generated range, which a scan of the table meets.
    db.ExecuteScript(types.rows + InsertProduto(90, 1, ExpectedBarcode(90)));
    const std::vector<TRow> before = EveryProdutoColumn(db);

    const auto preview = Run({"--sem-janela", "--previa"});
    const auto press = Run({"--sem-janela", "--lista", "dados.csv"});
    if (!types.refusedColumn) {
        EXPECT_EQ(preview.exitStatus, 0) << preview.err;
        EXPECT_EQ(press.exitStatus, 0) << press.err;
        const std::vector<TRow> given = BarcodesChanged(before, EveryProdutoColumn(db));
        EXPECT_EQ(given.size(), before.size() - 1);
        for (const TRow& row : given)
            EXPECT_EQ(row[2], ExpectedBarcode(std::stoi(*row[0])));
        EXPECT_EQ(FileBytes(dir / "dados.csv"), GivenAsList(given));
        return;
    }
    const std::string refusal = std::string("A coluna ") + types.refusedColumn +
                                " da tabela PRODUTO n\xC3\xA3o \xC3\xA9 de n\xC3\xBAmeros inteiros (SMALLINT, "
                                "INTEGER ou BIGINT); nada foi gravado.\n";
    for (const auto* run : {&preview, &press}) {
        EXPECT_EQ(run->exitStatus, 1);
        EXPECT_EQ(run->out, "");
        EXPECT_EQ(run->err, refusal);
    }
    EXPECT_EQ(EveryProdutoColumn(db), before);
    EXPECT_EQ(UpdatesTried(db), 0);
    EXPECT_EQ(FileBytes(dir / "dados.csv"), ListBom + ListHeader);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ProdutoColumnTypes,
    testing::Values(
        TColumnTypes{"CodeAsText", "VARCHAR(11)", "INTEGER",
                     PlaceholderRow("'7'", "1") + PlaceholderRow("'07'", "1") + PlaceholderRow("'8'", "1"), "CODIGO"},
        TColumnTypes{"CodeAsTextWithoutTheIndex", "VARCHAR(11)", "INTEGER",
                     PlaceholderRow("'7'", "1") + PlaceholderRow("'07'", "1"), "CODIGO", false},
        TColumnTypes{"CodeAsACharText", "CHAR(11)", "INTEGER", PlaceholderRow("'7'", "1"), "CODIGO"},
        TColumnTypes{"CodeWithCents", "NUMERIC(9,2)", "INTEGER",
                     PlaceholderRow("7.00", "1") + PlaceholderRow("7.40", "1") + PlaceholderRow("9.60", "1"),
                     "CODIGO"},
        TColumnTypes{"CodeWithOneDecimalInABigint", "DECIMAL(18,1)", "INTEGER", PlaceholderRow("7.5", "1"), "CODIGO"},
        TColumnTypes{"CodeAsAFloatingPointNumber", "DOUBLE PRECISION", "INTEGER",
                     PlaceholderRow("7", "1") + PlaceholderRow("7.4", "1"), "CODIGO"},
        TColumnTypes{"BranchAsText", "INTEGER", "VARCHAR(5)",
                     PlaceholderRow("7", "'1'") + PlaceholderRow("7", "'01'"), "FILIAL"},
        TColumnTypes{"SmallIntegers", "SMALLINT", "SMALLINT", PlaceholderRow("7", "1") + PlaceholderRow("8", "1"),
                     nullptr},
        TColumnTypes{"WholeNumerics", "NUMERIC(9,0)", "NUMERIC(4,0)",
                     PlaceholderRow("7", "1") + PlaceholderRow("8", "2"), nullptr},
        TColumnTypes{"WholeDecimalsInABigint", "DECIMAL(18,0)", "INTEGER",
                     PlaceholderRow("7", "1") + PlaceholderRow("2147483647", "1"), nullptr},
        TColumnTypes{"BigIntegers", "BIGINT", "BIGINT", PlaceholderRow("7", "1") + PlaceholderRow("8", "1"),
                     nullptr},
        TColumnTypes{"WithoutTheIndex", "INTEGER", "INTEGER", PlaceholderRow("7", "1") + PlaceholderRow("8", "1"),
                     nullptr, false}),
    [](const testing::TestParamInfo<TColumnTypes>& info) { return std::string(info.param.name); });
// A run killed outright (kill -9) leaves its partial list beside the list.
// The next run for that list removes it, but never the partial list of a
// run still under way, which then puts its own list in place. The slow
// database is on the server, so the test can let its read go on while a
// run has it open.
TEST(PartialLists, LeftByAKilledRunAreRemovedByTheNextRunButALiveRunsIsKept)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    for (const char* folder : {"a", "b", "lista"})
        fs::create_directory(dir / folder);
    const TTestDatabase slow = TTestDatabase::CreateOnServer(dir / "a" / "produto.fdb");
    slow.ExecuteScript(SlowReadCatalogue());
    SetSequence(slow, "G_SLOW_READ", 1);
    const TTestDatabase quick = TTestDatabase::CreateEmbedded(dir / "b" / "produto.fdb");
    quick.ExecuteScript(MinimalProdutoWithOneProduct(5));
    WriteFile(dir / "a" / "tovarind.txt", slow.ConnectionName() + "\n");
    WriteFile(dir / "b" / "tovarind.txt", quick.ConnectionName() + "\n");
    const QStringList arguments = {"--sem-janela", "--lista", "../lista/dados.csv"};
    const auto partials = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "lista")) {
            if (entry.path().filename().string().rfind("dados.csv.parcial-", 0) == 0)
                names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // A run in folder a, its read waiting on product 2; the name of its
    // partial list, once it is there.
    const auto startWaitingRun = [&](QProcess& program) {
        const std::vector<std::string> before = partials();
        const auto made = [&]() -> std::optional<std::string> {
            for (const std::string& name : partials()) {
                if (std::find(before.begin(), before.end(), name) == before.end())
                    return name;
            }
            return std::nullopt;
        };
        // The read waits on product 2 once the partial list is made.
        if (!StartScript(program, dir / "a", arguments))
            return std::string();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!made() && program.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return made().value_or("");
    };

    {
        QProcess killed;
        ASSERT_NE(startWaitingRun(killed), "");
        killed.kill();
        ASSERT_TRUE(killed.waitForFinished(60000));
    }
    ASSERT_EQ(partials().size(), 1u) << "the killed run left no partial list";
    // The next run removes the leftover as it makes its own.
    QProcess live;
    const std::string livePartial = startWaitingRun(live);
    ASSERT_NE(livePartial, "");
    // It removes the leftover once its own is made and held.
    const auto removed = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (partials().size() > 1 && std::chrono::steady_clock::now() < removed)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(partials(), std::vector<std::string>{livePartial});

    // A run for the same list meanwhile leaves the live run's alone.
    const auto next = RunScript(dir / "b", arguments);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(partials(), std::vector<std::string>{livePartial});
    EXPECT_EQ(FileBytes(dir / "lista" / "dados.csv"), ListBom + ListHeader + "5;1;" + ExpectedBarcode(5) + "\n");

    SetSequence(slow, "G_SLOW_READ", 0);
    ASSERT_TRUE(live.waitForFinished(60000));
    EXPECT_EQ(live.exitCode(), 0) << live.readAllStandardError().toStdString();
    EXPECT_EQ(partials(), std::vector<std::string>{});
    std::string list = ListBom + ListHeader;
    for (int codigo = 1; codigo <= 3; ++codigo)
        list += std::to_string(codigo) + ";1;" + ExpectedBarcode(codigo) + "\n";
    EXPECT_EQ(FileBytes(dir / "lista" / "dados.csv"), list);
}
}
