/*
 * Runs the installed AtualizaBarras as a child process and checks its exit status, its two output
 * streams and what it left behind. The fixture's tests fill an embedded PRODUTO table, run the
 * program in the folder whose tovarind.txt names that database, then read the committed rows back
 * through the same TTestDatabase. Two tests at the end need no database: one asks for the help and
 * the version, the other looks at the names in the installed tree. The program must already be
 * installed under InstalledPrefix() when these tests run.
 */
#include "ApplicationTexts.h"
#include "BuildPaths.h"
#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ScriptRun.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The program as `cmake --install` left it under a temporary prefix, run the
// way a script on a machine without a display runs it.
namespace
{
namespace fs = std::filesystem;

// Must open standard output for --help, and appear somewhere on standard error when arguments are
// refused.
const std::string UsageFirstLine = "Uso: AtualizaBarras [--sem-janela [--previa] [--lista ARQUIVO]]\n";

fs::path Prefix() { return InstalledPrefix(); }
fs::path InstalledProgram() { return Prefix() / "bin" / "AtualizaBarras"; }

// Runs the installed program in a folder with no display of any kind in
// its environment, nor a platform chosen for Qt, nor a desktop session's
// runtime folder (as under cron).
TScriptRunResult RunInstalled(const fs::path& folder, const QStringList& arguments)
{
    return RunProgram(InstalledProgram().string(), folder, arguments,
                      {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"});
}

// A folder holding an embedded database with the product table and the
// write guard, and a settings file naming it.
class InstalledProgramRun : public testing::Test
{
protected:
    // The members are built before SetUp runs, so the database already exists when its connection
    // name is written.
    void SetUp() override { WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n"); }

    TScriptRunResult RunWithoutWindow() const { return RunInstalled(dir.Path(), {QStringLiteral("--sem-janela")}); }

    // Declared before `db`, whose initializer needs the folder; destruction goes the other way, so
    // the database object is gone before its folder.
    TTempDir dir;
    TTestDatabase db = [this] {
        auto created = TTestDatabase::CreateEmbedded(dir / "produto.fdb");
        created.LoadFixture("produto.sql");
        created.LoadFixture("produto_write_guard.sql");
        return created;
    }();
};

// Product 123 gives 7, then the code padded to eleven digits: 700000000123. With weights 1 and 3
// in turn its digits sum to 7 + 3 + 2 + 9 = 21, and 9 more reach 30, hence 7000000001239. Product
// 2 already has a barcode and must keep it.
TEST_F(InstalledProgramRun, WritesTheBarcodesSaysAcabouOnStandardOutputAndExitsZero)
{
    db.ExecuteScript(InsertProduto(123, 1, Placeholder) + InsertProduto(1, 1, Placeholder) +
                     InsertProduto(2, 1, "7891234567895"));

    const auto run = RunWithoutWindow();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Acabou\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"1", "1", ExpectedBarcode(1)},
                                                        {"2", "1", "7891234567895"},
                                                        {"123", "1", "7000000001239"}}));
}

// Product -5 keeps the placeholder and is only counted in the message; it changes neither the exit
// status nor the barcode written for product 5.
TEST_F(InstalledProgramRun, NegativeCodesStillEndInAcabouWithTheCountInUtf8)
{
    db.ExecuteScript(InsertProduto(-5, 1, Placeholder) + InsertProduto(5, 1, Placeholder));

    const auto run = RunWithoutWindow();
    EXPECT_EQ(run.exitStatus, 0);
    // The literals are split after \xB3 because a hexadecimal escape takes every hex digit that
    // follows, and the "d" of "digo" is one.
    EXPECT_EQ(run.out, "Acabou\n1 produto(s) com c\xC3\xB3" "digo negativo ficaram sem c\xC3\xB3" "digo de barras.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"-5", "1", Placeholder}, {"5", "1", ExpectedBarcode(5)}}));
}

// Codes 1 to 11 stand in two branches each, so 22 products want barcodes that 101 to 111 already
// hold. The message counts products but names codes, and `listed` has each code once. Product 12
// is the one row free to be written, and -1 adds the line about negative codes.
TEST_F(InstalledProgramRun, ProductsWhoseBarcodeAnotherHoldsAreListedAfterTheMessageOneALineAndExitZero)
{
    // Eleven products whose barcodes others hold: the message lists ten, the
    // lines after it every one.
    std::string script = InsertProduto(-1, 1, Placeholder);
    std::vector<TRow> expected = {{"-1", "1", Placeholder}};
    std::string listed;
    for (int codigo = 1; codigo <= 11; ++codigo) {
        script += InsertProduto(codigo, 1, Placeholder) + InsertProduto(codigo, 2, Placeholder);
        expected.push_back({std::to_string(codigo), "1", Placeholder});
        expected.push_back({std::to_string(codigo), "2", Placeholder});
        listed += std::to_string(codigo) + "\n";
    }
    script += InsertProduto(12, 1, Placeholder);
    expected.push_back({"12", "1", ExpectedBarcode(12)});
    for (int codigo = 1; codigo <= 11; ++codigo) {
        // Product 101 holds the barcode that code 1 would be given, 102 that of code 2, and so on
        // up to 111.
        script += InsertProduto(100 + codigo, 1, ExpectedBarcode(codigo));
        expected.push_back({std::to_string(100 + codigo), "1", ExpectedBarcode(codigo)});
    }
    db.ExecuteScript(script);

    const auto run = RunWithoutWindow();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Acabou\n1 produto(s) com c\xC3\xB3" "digo negativo ficaram sem c\xC3\xB3" "digo de barras.\n"
                       "22 produto(s) ficaram sem c\xC3\xB3" "digo de barras: o c\xC3\xB3" "digo gerado j\xC3\xA1 pertence a "
                       "outro produto (CODIGO 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \xE2\x80\xA6).\n" +
                           listed);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(CommittedBarcodes(db), expected);
    // Product 12's update alone: the 22 others are set aside without a write being tried.
    EXPECT_EQ(UpdatesTried(db), 1);
}

TEST_F(InstalledProgramRun, ADatabaseThatCannotBeOpenedGivesTheOArquivoTextAndExitsTwo)
{
    // Named in the program's code page, written in the terminal's.
    WriteFile(dir / "tovarind.txt", (dir / "n\xE3o existe.fdb").string() + "\r\n");

    const auto run = RunWithoutWindow();
    EXPECT_EQ(run.exitStatus, 2);
    // The single byte E3 from the settings file must come back as C3 A3, the same letter in UTF-8,
    // and the line's \r\n must not end up in the name. This message belongs on standard output,
    // unlike the one for a missing settings file.
    EXPECT_EQ(run.out, "O arquivo " + (dir / "n\xC3\xA3o existe.fdb").string() + " \xC3\xA9 inv\xC3\xA1lido\n");
    EXPECT_EQ(run.err, "");
}

// The guard refuses the fourth update: products 1 to 3 keep their new barcodes, 4 to 6 the
// placeholder. Four tries, not six, show that the program stops at the refusal.
TEST_F(InstalledProgramRun, ARefusedWriteGivesTheDatabaseMessageOnStandardErrorExitsOneAndKeepsTheRowsBeforeIt)
{
    std::string script;
    std::vector<TRow> expected;
    for (int codigo = 1; codigo <= 6; ++codigo) {
        script += InsertProduto(codigo, 1, Placeholder);
        expected.push_back({std::to_string(codigo), "1", codigo < 4 ? ExpectedBarcode(codigo) : Placeholder});
    }
    db.ExecuteScript(script);
    SetSequence(db, "G_REFUSE_AT", 4);

    const auto run = RunWithoutWindow();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(RefusalText), std::string::npos) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(UpdatesTried(db), 4);
    // The rows written before the refusal were committed as the window went.
    EXPECT_EQ(CommittedBarcodes(db), expected);
}

TEST_F(InstalledProgramRun, NoSettingsFileGivesFileNotFoundAndExitsOne)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder));
    // Undoes what SetUp wrote; the database stays in the folder, and its row must be left as it
    // was.
    fs::remove(dir / "tovarind.txt");

    const auto run = RunWithoutWindow();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "File not found.\n");
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{{"1", "1", Placeholder}}));
}

TEST_F(InstalledProgramRun, AnArgumentItDoesNotKnowExitsSixtyFourWithoutTouchingAnything)
{
    db.ExecuteScript(InsertProduto(1, 1, Placeholder));
    // An unknown option, a wrong case, one dash, no dash, a stray operand, two options that are
    // valid only alone, and an empty argument.
    const std::vector<QStringList> argumentLists = {
        {"--bogus"},
        {"--SEM-JANELA"},
        {"-sem-janela"},
        {"sem-janela"},
        {"--sem-janela", "outra.fdb"},
        {"--help", "--version"},
        {""},
    };
    const std::string databaseBytes = FileBytes(dir / "produto.fdb");
    for (const auto& arguments : argumentLists) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const auto run = RunInstalled(dir.Path(), arguments);
        EXPECT_EQ(run.exitStatus, 64);
        EXPECT_EQ(run.out, "");
        // rfind from position 0 can match only at the very start, so this tests how the text
        // begins.
        EXPECT_EQ(run.err.rfind("AtualizaBarras: argumentos n\xC3\xA3o reconhecidos:", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(UsageFirstLine), std::string::npos);
    }
    // Not even opened: an attachment alone would rewrite the database header.
    EXPECT_EQ(FileBytes(dir / "produto.fdb"), databaseBytes);
    // Asks the database itself, so it comes after the file's bytes have been compared.
    EXPECT_EQ(UpdatesTried(db), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before the comparison, which
    // would also show any file the program left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"produto.fdb", "tovarind.txt"}));
}

// The folder is empty: both options must answer without a settings file or a database.
TEST(InstalledProgram, HelpAndVersionGoToStandardOutputAndExitZero)
{
    TTempDir dir;
    const auto help = RunInstalled(dir.Path(), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind(UsageFirstLine, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  --sem-janela  faz o mesmo que um toque em Ok"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const auto version = RunInstalled(dir.Path(), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "AtualizaBarras " PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// The message boxes' caption comes from the executable's file name: the
// installed name must give the caption the program has always had.
TEST(InstalledProgram, TheInstalledNameGivesTodaysCaption)
{
    std::vector<fs::path> programs;
    for (const auto& entry : fs::directory_iterator(Prefix() / "bin"))
        programs.push_back(entry.path());
    // The program must be alone in bin; a second executable installed there fails the test.
    ASSERT_EQ(programs, std::vector<fs::path>{InstalledProgram()});
    EXPECT_EQ(ApplicationTitleFromFileName(InstalledProgram().string()), "Atualizabarras");
    // The program in the build tree must give the same caption, so the tests that run that one see
    // the installed program's caption too.
    EXPECT_EQ(ApplicationTitleFromFileName(InstalledProgram().string()), ApplicationTitleFromFileName(ProgramPath()));

    // The desktop menu starts that very name.
    const std::string entry = FileBytes(Prefix() / "share/applications/atualizabarras.desktop");
    // The line breaks on both sides make this match the whole line: a path before the name or an
    // argument after it would fail.
    EXPECT_NE(entry.find("\nExec=AtualizaBarras\n"), std::string::npos) << entry;
}
}
