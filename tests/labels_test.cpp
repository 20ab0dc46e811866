// Label sheets as a person sees them, through the reference readers (see
// PdfReaders.h): the library's PDF on its own, then the program's labels
// (--etiquetas) run as a script runs them, on embedded databases.

#include "DelayRelay.h"
#include "Ean13Symbol.h"
#include "LabelPrinter.h"
#include "LabelSheet.h"
#include "PdfReaders.h"
#include "Price.h"
#include "ProdutoRows.h"
#include "ScriptRun.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The barcode the press gives product `codigo`.
std::string Barcode(int codigo)
{
    std::string code = std::to_string(codigo);
    const std::string stem = "7" + std::string(11 - code.size(), '0') + code;
    return stem + Ean13CheckDigit(stem);
}

// A name with Portuguese accents (Windows-1252), and as pdftotext gives it.
std::string Name(int codigo)
{
    return "P\xC3O DE A\xC7\xDA" "CAR " + std::to_string(codigo);
}

std::string NameUtf8(int codigo)
{
    return "P\xC3\x83O DE A\xC3\x87\xC3\x9A" "CAR " + std::to_string(codigo);
}

std::vector<TLabel> Labels(int count)
{
    std::vector<TLabel> labels;
    for (int codigo = 1; codigo <= count; ++codigo)
        labels.push_back({Name(codigo), Barcode(codigo), std::to_string(codigo) + ".5"});
    return labels;
}

// The labels' file as the printer writes it.
std::string Printed(const fs::path& file, const TLabelSheet& sheet, unsigned firstLabel, const std::vector<TLabel>& labels)
{
    std::string bytes;
    TLabelPrinter printer(sheet, firstLabel, [&](std::string_view more) { bytes += more; });
    for (const TLabel& label : labels)
        printer.Add(label);
    printer.Finish();
    std::ofstream(file, std::ios::binary) << bytes;
    return bytes;
}

std::vector<std::string> ScannedAs(const std::vector<std::string>& barcodes)
{
    std::vector<std::string> scanned;
    for (const std::string& barcode : barcodes)
        scanned.push_back("EAN-13:" + barcode);
    return scanned;
}

void ExpectQpdfPasses(const fs::path& pdf)
{
    const auto check = RunReader("qpdf", pdf.parent_path(), {"--check", Arg(pdf)});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

struct TSheetRun
{
    const char* sheet;
    unsigned firstLabel;
    int labels;
    std::size_t pages;
    double pageWidth; // mm
    double pageHeight;
};

void PrintTo(const TSheetRun& run, std::ostream* out)
{
    *out << run.sheet << " from label " << run.firstLabel;
}
}

TEST(LabelSheets, EveryLabelScansAsItsCodeInOrderWithItsNameAndPrice)
{
    const TSheetRun runs[] = {
        // Across a page, from a half-used first sheet.
        {"a4-65", 60, 70, 2, 210.0, 297.0},
        {"carta-30", 1, 31, 2, 215.9, 279.4},
    };
    for (const TSheetRun& run : runs) {
        SCOPED_TRACE(testing::PrintToString(run));
        TTempDir dir;
        const fs::path pdf = dir / "etiquetas.pdf";
        const TLabelSheet sheet = *LabelSheetNamed(run.sheet);
        const auto labels = Labels(run.labels);
        Printed(pdf, sheet, run.firstLabel, labels);

        ExpectQpdfPasses(pdf);
        const auto sizes = PageSizes(pdf);
        ASSERT_EQ(sizes.size(), run.pages);
        for (const auto& [width, height] : sizes) {
            EXPECT_NEAR(width, run.pageWidth, 0.1);
            EXPECT_NEAR(height, run.pageHeight, 0.1);
        }
        std::vector<std::string> barcodes;
        for (const TLabel& label : labels)
            barcodes.push_back(label.barcode);
        EXPECT_EQ(ScannedLabels(pdf, sheet, run.firstLabel, labels.size()), ScannedAs(barcodes));
        const std::string text = PdfText(pdf);
        for (int codigo = 1; codigo <= run.labels; ++codigo) {
            EXPECT_NE(text.find(NameUtf8(codigo) + "\n"), std::string::npos) << NameUtf8(codigo);
            EXPECT_NE(text.find("R$ " + std::to_string(codigo) + ",50\n"), std::string::npos) << codigo;
        }
    }
}

// Where a reader finds the first label's symbol on the page: its first bar's
// left edge, its last bar's right edge (95 modules further), the bars' top
// and the guard bars' foot, in millimetres from the page's top left corner,
// as docs/labels.md gives them, measured on a render at 600 dpi.
TEST(LabelSheets, TheFirstLabelsSymbolLiesWhereTheSheetPutsIt)
{
    struct TPlace
    {
        const char* sheet;
        double firstBar;
        double lastBarEnd;
        double barsTop;
        double guardsFoot;
    };
    const TPlace places[] = {
        {"a4-65", 10.15, 38.65, 14.221, 27.787},
        {"carta-30", 23.085, 54.435, 16.710, 33.431},
    };
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.sheet);
        TTempDir dir;
        const fs::path pdf = dir / "etiquetas.pdf";
        // A symbol whose first and last modules are the guards' bars.
        Printed(pdf, *LabelSheetNamed(place.sheet), 1, {{"X", Barcode(1), std::nullopt}});
        constexpr int Dpi = 600;
        const QImage page = RenderedPage(pdf, 1, Dpi, {"-x", "0", "-y", "0", "-W", "1500", "-H", "800"});
        const auto mm = [](double pixels) { return pixels * 25.4 / Dpi; };
        const auto pixel = [](double millimetres) { return static_cast<int>(millimetres * Dpi / 25.4); };
        const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };

        // Along a row through the bars' middle.
        const int row = pixel((place.barsTop + place.guardsFoot) / 2);
        int left = 0;
        while (left < page.width() && !dark(left, row))
            ++left;
        int right = page.width() - 1;
        while (right > 0 && !dark(right, row))
            --right;
        EXPECT_NEAR(mm(left), place.firstBar, 0.1);
        EXPECT_NEAR(mm(right + 1), place.lastBarEnd, 0.1);
        // Down the first bar.
        const int column = left + 1;
        int top = row;
        while (top > 0 && dark(column, top - 1))
            --top;
        int foot = row;
        while (foot + 1 < page.height() && dark(column, foot + 1))
            ++foot;
        EXPECT_NEAR(mm(top), place.barsTop, 0.1);
        EXPECT_NEAR(mm(foot + 1), place.guardsFoot, 0.1);
    }
}

TEST(LabelSheets, ANameTooLongIsCutWithinItsLabel)
{
    TTempDir dir;
    const fs::path pdf = dir / "etiquetas.pdf";
    const TLabelSheet sheet = *LabelSheetNamed("a4-65");
    const std::string longName = "REFRIGERANTE DE GUARAN\xC1 ZERO A\xC7\xDA" "CAR GARRAFA PET 2 LITROS FARDO COM 6";
    Printed(pdf, sheet, 1, {{longName, Barcode(7), "9.99"}});

    const auto words = RunReader("pdftotext", dir.Path(), {"-bbox", Arg(pdf), "-"});
    ASSERT_EQ(words.exitStatus, 0) << words.err;
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::string line;
    for (auto at = std::sregex_iterator(words.out.begin(), words.out.end(), word); at != std::sregex_iterator(); ++at) {
        const double xMin = std::stod((*at)[1]) * 25.4 / 72;
        const double xMax = std::stod((*at)[2]) * 25.4 / 72;
        EXPECT_GE(xMin, sheet.leftMargin) << (*at)[3];
        EXPECT_LE(xMax, sheet.leftMargin + sheet.labelWidth) << (*at)[3];
        line += std::string((*at)[3]) + " ";
    }
    // The name's start, then an ellipsis where it was cut.
    EXPECT_TRUE(line.starts_with("REFRIGERANTE DE GUARAN\xE2\x80\xA6 ")) << line;
}

// The file is a function of the labels alone (no date, no random
// identifier), so that every platform writes the same bytes.
TEST(LabelSheets, TheSameLabelsGiveTheSameBytes)
{
    TTempDir dir;
    const auto labels = Labels(80);
    const std::string first = Printed(dir / "a.pdf", *LabelSheetNamed("a4-65"), 3, labels);
    const std::string second = Printed(dir / "b.pdf", *LabelSheetNamed("a4-65"), 3, labels);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.starts_with("%PDF-1.4\n"));
    EXPECT_EQ(first.find("/CreationDate"), std::string::npos);
    EXPECT_EQ(first.find("/ID"), std::string::npos);
}

TEST(LabelPrices, MoreDecimalsRoundHalfUpToCents)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"12.340", "12,34"},
        {"12.344", "12,34"},
        {"12.345", "12,35"},
        {"0.005", "0,01"},
        {"0.004", "0,00"},
        {"9.995", "10,00"},
        {"999.999", "1.000,00"},
        {"1234567.891", "1.234.567,89"},
        {"7", "7,00"},
        {"-1.505", "-1,51"},
        {"-0.004", "0,00"},
        {"", std::nullopt},
        {"1,50", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& [decimal, amount] : cases)
        EXPECT_EQ(BrazilianAmount(decimal), amount) << decimal;
}

// A folder with a settings file naming an embedded database in it, whose
// products wait with the placeholder and carry a name and a price.
class LabelScript : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");
        db.LoadFixture("produto.sql");
        std::string rows;
        for (int codigo = 1; codigo <= Products; ++codigo)
            rows += "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, NOME, PRECOVENDA) VALUES (" +
                    std::to_string(codigo) + ", 1, '" + Placeholder + "', '" + Name(codigo) + "', " +
                    std::to_string(codigo) + ".125);\n";
        db.ExecuteScript(rows);
    }

    TScriptRunResult Run(const QStringList& arguments) const { return RunScript(dir.Path(), arguments); }

    static constexpr int Products = 12;
    TTempDir dir;
    TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
};

namespace
{
std::vector<std::string> Barcodes(std::initializer_list<int> codigos)
{
    std::vector<std::string> barcodes;
    for (int codigo : codigos)
        barcodes.push_back(Barcode(codigo));
    return barcodes;
}
}

TEST_F(LabelScript, APressPrintsALabelForEachProductItGaveABarcode)
{
    const auto run = Run({"--sem-janela", "--etiquetas", "etiquetas.pdf"});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Acabou\n12 etiqueta(s) gravada(s) em etiquetas.pdf.\n");
    // Only the file asked for, nothing left half-written beside it.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"etiquetas.pdf", "produto.fdb", "tovarind.txt"}));

    const fs::path pdf = dir / "etiquetas.pdf";
    ExpectQpdfPasses(pdf);
    EXPECT_EQ(ScannedLabels(pdf, DefaultLabelSheet(), 1, Products),
              ScannedAs(Barcodes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    const std::string text = PdfText(pdf);
    for (int codigo = 1; codigo <= Products; ++codigo) {
        EXPECT_NE(text.find(NameUtf8(codigo) + "\n"), std::string::npos) << codigo;
        EXPECT_NE(text.find("R$ " + std::to_string(codigo) + ",13\n"), std::string::npos) << codigo;
    }
}

TEST_F(LabelScript, AnEarlierListPrintsOnlyWhatTheTableStillHolds)
{
    ASSERT_EQ(Run({"--sem-janela", "--lista", "lista.csv"}).exitStatus, 0);
    // Since the list: one product got another barcode, one is gone, and one
    // changed its name.
    db.ExecuteScript("UPDATE PRODUTO SET CODIGOBARRA = '7891000100103' WHERE CODIGO = 4;\n"
                     "DELETE FROM PRODUTO WHERE CODIGO = 9;\n"
                     "UPDATE PRODUTO SET NOME = 'NOVO NOME' WHERE CODIGO = 2;\n");
    const auto before = CommittedBarcodes(db);

    const auto run = Run({"--sem-janela", "--etiquetas", "etiquetas.pdf", "--da-lista", "lista.csv", "--folha",
                          "carta-30", "--inicio", "29"});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "10 etiqueta(s) gravada(s) em etiquetas.pdf.\n"
                       "2 produto(s) da lista ficaram sem etiqueta: o c\xC3\xB3" "digo de barras na tabela n\xC3\xA3o "
                       "\xC3\xA9 mais o da lista, ou o produto n\xC3\xA3o existe mais.\n");
    const fs::path pdf = dir / "etiquetas.pdf";
    ExpectQpdfPasses(pdf);
    EXPECT_EQ(PageSizes(pdf).size(), 2u);
    EXPECT_EQ(ScannedLabels(pdf, *LabelSheetNamed("carta-30"), 29, 10),
              ScannedAs(Barcodes({1, 2, 3, 5, 6, 7, 8, 10, 11, 12})));
    EXPECT_NE(PdfText(pdf).find("NOVO NOME\n"), std::string::npos);
    EXPECT_EQ(CommittedBarcodes(db), before);
}

TEST_F(LabelScript, RefusedLabelsWriteNothingAndLeaveTheTableAsItWas)
{
    WriteFile(dir / "notas.txt", "nada\n");
    WriteFile(dir / "lista-alheia.csv", "CODIGO;NOME\n1;X\n");
    WriteFile(dir / "lista-errada.csv", "\xEF\xBB\xBF" "CODIGO;FILIAL;CODIGOBARRA\n1;1;7000000000010\n2;1;7000000000021\n");
    const auto before = CommittedBarcodes(db);
    const auto names = dir.FileNames();
    struct TRefusal
    {
        QStringList arguments;
        const char* told; // the start of what standard error says
    };
    const TRefusal refusals[] = {
        {{"--sem-janela", "--previa", "--etiquetas", "e.pdf"}, "AtualizaBarras: --etiquetas n\xC3\xA3o vale com --previa"},
        {{"--sem-janela", "--etiquetas", "notas.txt"},
         "AtualizaBarras: as etiquetas n\xC3\xA3o podem ser gravadas em notas.txt: o arquivo existe e n\xC3\xA3o \xC3\xA9 um PDF"},
        {{"--sem-janela", "--etiquetas", "falta/e.pdf"},
         "AtualizaBarras: as etiquetas n\xC3\xA3o podem ser gravadas em falta/e.pdf: a pasta n\xC3\xA3o existe."},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--folha", "a5-12"},
         "AtualizaBarras: folha de etiquetas desconhecida: a5-12. As folhas s\xC3\xA3o: a4-65, carta-30."},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--inicio", "66"},
         "AtualizaBarras: --inicio 66: a folha a4-65 tem etiquetas de 1 a 65."},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--folha", "carta-30", "--inicio", "31"},
         "AtualizaBarras: --inicio 31: a folha carta-30 tem etiquetas de 1 a 30."},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--inicio", "0"}, "AtualizaBarras: --inicio 0:"},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--da-lista", "lista-alheia.csv"},
         "AtualizaBarras: lista-alheia.csv n\xC3\xA3o \xC3\xA9 uma lista de c\xC3\xB3" "digos de barras"},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--da-lista", "lista-errada.csv"},
         "AtualizaBarras: a linha 3 de lista-errada.csv n\xC3\xA3o \xC3\xA9 uma linha de lista"},
        {{"--sem-janela", "--etiquetas", "e.pdf", "--da-lista", "sumiu.csv"}, "AtualizaBarras: a lista sumiu.csv n\xC3\xA3o p\xC3\xB4" "de ser lida"},
        {{"--sem-janela", "--da-lista", "lista-errada.csv"}, "AtualizaBarras: --da-lista s\xC3\xB3 vale com --etiquetas."},
        {{"--sem-janela", "--etiquetas"}, "AtualizaBarras: --etiquetas precisa do nome do arquivo PDF"},
        {{"--etiquetas", "e.pdf"}, "AtualizaBarras: --etiquetas s\xC3\xB3 vale com --sem-janela."},
    };
    for (const TRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.join(' ').toStdString());
        const auto run = Run(refusal.arguments);
        EXPECT_EQ(run.exitStatus, 64);
        EXPECT_TRUE(run.err.starts_with(refusal.told)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.FileNames(), names);
        EXPECT_EQ(FileBytes(dir / "notas.txt"), "nada\n");
    }
    EXPECT_EQ(CommittedBarcodes(db), before);
}

namespace
{
const std::string ListStart = "\xEF\xBB\xBF" "CODIGO;FILIAL;CODIGOBARRA\n";

// The list file's lines for products 1 to `count`, branch 1, in order.
std::string ListOf(int count)
{
    std::string list = ListStart;
    for (int codigo = 1; codigo <= count; ++codigo)
        list += std::to_string(codigo) + ";1;" + Barcode(codigo) + "\n";
    return list;
}
}

// A press that stops early has committed some rows, and its list holds
// exactly those: its labels are the same rows, in the same order.
TEST_F(LabelScript, APressStoppedByARefusedWriteLabelsTheRowsItCommitted)
{
    db.LoadFixture("produto_write_guard.sql");
    SetSequence(db, "G_REFUSE_AT", 5);

    const auto run = Run({"--sem-janela", "--lista", "lista.csv", "--etiquetas", "etiquetas.pdf"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(RefusalText), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "4 etiqueta(s) gravada(s) em etiquetas.pdf.\n");
    EXPECT_EQ(FileBytes(dir / "lista.csv"), ListOf(4));
    const fs::path pdf = dir / "etiquetas.pdf";
    ExpectQpdfPasses(pdf);
    EXPECT_EQ(ScannedLabels(pdf, DefaultLabelSheet(), 1, 4), ScannedAs(Barcodes({1, 2, 3, 4})));
    const std::string text = PdfText(pdf);
    EXPECT_EQ(std::count(text.begin(), text.end(), '$'), 4) << text;
}

// Rows an earlier list names, read a chunk at a time over the chunk's span,
// matched to the table's rows by key and barcode: a NULL branch, negative
// codes, a CHAR column's padding, several rows with one key, and rows of the
// span the list does not name.
TEST(LabelsFromAList, MatchEachListRowToTheTableRowWithItsKeyAndBarcode)
{
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");
    db.ExecuteScript("CREATE TABLE PRODUTO (CODIGO INTEGER, FILIAL INTEGER, CODIGOBARRA CHAR(15),"
                     " NOME VARCHAR(80), PRECOVENDA NUMERIC(18,3));\n"
                     "CREATE INDEX PRODUTOPORCODIGO ON PRODUTO (CODIGO);\n");
    struct TTableRow
    {
        const char* codigo;
        const char* filial;
        std::string barcode;
        const char* nome;
    };
    const TTableRow table[] = {
        {"-7", "1", Barcode(17), "MENOS SETE"},
        {"-3", "NULL", Barcode(13), "MENOS TRES SEM FILIAL"},
        {"2", "NULL", Barcode(2), "DOIS SEM FILIAL"},
        {"2", "1", Barcode(2), "DOIS FILIAL UM"},
        {"3", "1", "7891000100103", "TRES OUTRO CODIGO"},
        {"3", "1", Barcode(3), "TRES ESTE CODIGO"},
        {"4", "1", Barcode(4), "QUATRO NAO LISTADO"},
        {"5", "2", Barcode(5), "CINCO FILIAL DOIS"},
        {"6", "1", "7891000100110", "SEIS MUDOU"},
    };
    std::string rows;
    for (const TTableRow& row : table)
        rows += std::string("INSERT INTO PRODUTO VALUES (") + row.codigo + ", " + row.filial + ", '" + row.barcode +
                "', '" + row.nome + "', 1.5);\n";
    db.ExecuteScript(rows);
    // The list in an order of its own: the labels keep it.
    WriteFile(dir / "lista.csv", ListStart + "5;2;" + Barcode(5) + "\n3;1;" + Barcode(3) + "\n-3;;" + Barcode(13) +
                                     "\n2;;" + Barcode(2) + "\n6;1;" + Barcode(6) + "\n5;1;" + Barcode(5) + "\n-7;1;" +
                                     Barcode(17) + "\n2;1;" + Barcode(2) + "\n");

    const auto run = RunScript(dir.Path(), {"--sem-janela", "--etiquetas", "e.pdf", "--da-lista", "lista.csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with("6 etiqueta(s) gravada(s) em e.pdf.\n2 produto(s) da lista ficaram sem etiqueta"))
        << run.out;
    const fs::path pdf = dir / "e.pdf";
    EXPECT_EQ(ScannedLabels(pdf, DefaultLabelSheet(), 1, 6), ScannedAs(Barcodes({5, 3, 13, 2, 17, 2})));
    const std::string text = PdfText(pdf);
    std::size_t at = 0;
    for (const char* nome : {"CINCO FILIAL DOIS", "TRES ESTE CODIGO", "MENOS TRES SEM FILIAL", "DOIS SEM FILIAL",
                             "MENOS SETE", "DOIS FILIAL UM"}) {
        const std::size_t found = text.find(std::string(nome) + "\n", at);
        EXPECT_NE(found, std::string::npos) << nome << " missing, or out of the list's order";
        at = found == std::string::npos ? at : found + 1;
    }
    EXPECT_EQ(text.find("OUTRO CODIGO"), std::string::npos);
    EXPECT_EQ(text.find("NAO LISTADO"), std::string::npos);
}

// Over a far link every statement is a round trip (or a few, for a large
// answer): the labels of a long list cost a round trip for each chunk of
// rows, not one for each product. Counted at the relay as the client's
// requests, the turns of the conversation.
TEST(LabelsFromAList, CostRoundTripsByTheChunkNotByTheProduct)
{
    REQUIRE_TEST_SERVER();
    using namespace std::chrono_literals;
    constexpr int Products = 2500; // three chunks, the last part-filled
    TTempDir dir;
    const TTestDatabase db = TTestDatabase::CreateOnServer(dir / "produto.fdb");
    db.LoadFixture("produto.sql");
    std::string rows;
    for (int codigo = 1; codigo <= Products; ++codigo)
        rows += "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, NOME, PRECOVENDA) VALUES (" + std::to_string(codigo) +
                ", 1, '" + Barcode(codigo) + "', 'PRODUTO " + std::to_string(codigo) + "', 2.5);\n";
    db.ExecuteScript(rows);
    WriteFile(dir / "uma.csv", ListOf(1));
    WriteFile(dir / "todas.csv", ListOf(Products));

    TDelayRelay relay(0ns, 3050);
    WriteFile(dir / "tovarind.txt",
              "localhost/" + std::to_string(relay.Port()) + ":" + (dir / "produto.fdb").string() + "\n");
    const auto requestsFor = [&](const char* list, const char* pdf) {
        const std::uint64_t before = relay.ClientRequests();
        const auto run = RunProgram(ProgramPath(), dir.Path(),
                                    {"--sem-janela", "--etiquetas", pdf, "--da-lista", list},
                                    {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        return std::pair(relay.ClientRequests() - before, run.out);
    };
    const auto [one, oneOut] = requestsFor("uma.csv", "uma.pdf");
    const auto [all, allOut] = requestsFor("todas.csv", "todas.pdf");
    EXPECT_EQ(oneOut, "1 etiqueta(s) gravada(s) em uma.pdf.\n");
    EXPECT_EQ(allOut, std::to_string(Products) + " etiqueta(s) gravada(s) em todas.pdf.\n");
    // Every product's name, in the list's order, across the chunks' seams.
    const std::string text = PdfText(dir / "todas.pdf");
    std::size_t at = 0;
    for (int codigo = 1; codigo <= Products; ++codigo) {
        at = text.find("PRODUTO " + std::to_string(codigo) + "\n", at);
        ASSERT_NE(at, std::string::npos) << codigo;
    }
    // One request a product would be 2,499 more; a statement a chunk, its
    // answer in a few parts, a few dozen at most.
    RecordProperty("requests_one_label", static_cast<int>(one));
    RecordProperty("requests_2500_labels", static_cast<int>(all));
    EXPECT_LT(all - one, static_cast<std::uint64_t>(Products / 25)) << one << " requests for one label, " << all
                                                                     << " for " << Products;
}
