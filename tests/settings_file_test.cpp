#include "SettingsFile.h"
#include "ShellUnderTest.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
namespace fs = std::filesystem;

// ---- Reading the file itself -------------------------------------------

TEST(SettingsFilePath, IsTovarindTxtInTheCurrentDirectory)
{
    TTempDir dir;
    TCurrentDirectory cwd(dir.Path());
    EXPECT_EQ(SettingsFilePath(), fs::current_path().string() + "/tovarind.txt");
}

TEST(SettingsFilePath, FailsWithPathNotFoundWhenTheCurrentDirectoryIsGone)
{
    TTempDir dir;
    fs::create_directory(dir / "gone");
    TCurrentDirectory cwd(dir / "gone");
    fs::remove(dir / "gone");
    try {
        SettingsFilePath();
        FAIL() << "no error for a current directory that no longer exists";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 3);
        EXPECT_STREQ(error.what(), "Path not found");
    }
}

TEST(ReadTextFileLines, ReadsEveryLineOfTheFile)
{
    TTempDir dir;
    WriteFile(dir / "t.txt", "first\r\nsecond\nthird");
    EXPECT_EQ(ReadTextFileLines((dir / "t.txt").string()), (std::vector<std::string>{"first", "second", "third"}));
    WriteFile(dir / "empty.txt", "");
    EXPECT_TRUE(ReadTextFileLines((dir / "empty.txt").string()).empty());
}

struct ReadErrorCase
{
    const char* name;
    std::function<std::string(const TTempDir&)> prepare; // returns the path to read
    int code;
    const char* text;
};

TEST(ReadTextFileLines, RaisesTheRunTimeErrorForAFileThatCannotBeRead)
{
    const ReadErrorCase cases[] = {
        {"missing file", [](const TTempDir& dir) { return (dir / "tovarind.txt").string(); }, 2, "File not found"},
        {"missing folder", [](const TTempDir& dir) { return (dir / "none" / "tovarind.txt").string(); }, 2,
         "File not found"},
        {"a folder", [](const TTempDir& dir) {
             fs::create_directory(dir / "tovarind.txt");
             return (dir / "tovarind.txt").string();
         }, 5, "Access denied"},
        {"a file used as a folder", [](const TTempDir& dir) {
             WriteFile(dir / "file", "x");
             return (dir / "file" / "tovarind.txt").string();
         }, 3, "Path not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string path = c.prepare(dir);
        try {
            ReadTextFileLines(path);
            ADD_FAILURE() << "no error reading " << path;
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

// ---- The settings file read by a press of Ok ---------------------------

struct UnreadableCase
{
    const char* name;
    std::function<fs::path(const TTempDir&)> prepare; // returns the current directory for the press
    bool removeCurrentDirectory;
    const char* shown;
};

TEST(SettingsFileOnPress, AnUnreadableFileIsShownInTheErrorBoxAndNothingIsOpened)
{
    const UnreadableCase cases[] = {
        {"no settings file", [](const TTempDir& dir) { return dir.Path(); }, false, "File not found."},
        {"the settings file is a folder", [](const TTempDir& dir) {
             fs::create_directory(dir / "tovarind.txt");
             return dir.Path();
         }, false, "Access denied."},
        {"the current directory was removed", [](const TTempDir& dir) {
             fs::create_directory(dir / "gone");
             return dir / "gone";
         }, true, "Path not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const fs::path current = c.prepare(dir);
        TCurrentDirectory cwd(current);
        if (c.removeCurrentDirectory)
            fs::remove(current);
        TShellUnderTest shell;

        shell.PressOk();

        ASSERT_EQ(shell.Shown().size(), 1u);
        EXPECT_EQ(shell.Shown()[0].kind, TRecordingMessageBoxes::Shown::Error);
        EXPECT_EQ(shell.Shown()[0].caption, QString("Atualizabarras"));
        EXPECT_EQ(shell.Shown()[0].text, QString(c.shown));
        EXPECT_FALSE(shell.form->IBDatabase1.Connected());
        EXPECT_FALSE(shell.form->IBTransaction1.InTransaction());
        EXPECT_FALSE(shell.form->Produto.Active());
        EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), "D:\\Projetos\\Brevant 3\\Tovarind.GDB");
        EXPECT_FALSE(shell.application.Terminated());
    }
}

TEST(SettingsFileOnPress, OnlyTheFirstLineNamesTheDatabase)
{
    TTempDir dir;
    auto first = TTestDatabase::CreateEmbedded(dir / "first.fdb");
    auto second = TTestDatabase::CreateEmbedded(dir / "second.fdb");
    for (const auto* db : {&first, &second})
        db->ExecuteScript(std::string(MinimalProdutoTable) + "INSERT INTO PRODUTO VALUES (5, 1, '0000000000000');\n");
    WriteFile(dir / "tovarind.txt", first.ConnectionName() + "\n" + second.ConnectionName() + "\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    shell.PressOk();

    ASSERT_EQ(shell.Shown().size(), 1u);
    EXPECT_EQ(shell.Shown()[0].text, QString("Acabou"));
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), first.ConnectionName());
    shell.DestroyWindow();
    EXPECT_EQ(first.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000058");
    EXPECT_EQ(second.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "0000000000000");
}

TEST(SettingsFileOnPress, AFirstLineWithATrailingBlankIsHandedOverUnchanged)
{
    TTempDir dir;
    auto db = TTestDatabase::CreateEmbedded(dir / "a.fdb");
    db.ExecuteScript(std::string(MinimalProdutoTable) + "INSERT INTO PRODUTO VALUES (5, 1, '0000000000000');\n");
    const std::string nameWithBlank = db.ConnectionName() + " ";
    WriteFile(dir / "tovarind.txt", nameWithBlank + "\r\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    shell.PressOk();

    // The connection keeps the name exactly as the line has it; Firebird
    // itself ignores trailing blanks in a file name and opens the database.
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), nameWithBlank);
    EXPECT_TRUE(shell.form->IBDatabase1.Connected());
    ASSERT_EQ(shell.Shown().size(), 1u);
    EXPECT_EQ(shell.Shown()[0].text, QString("Acabou"));
    EXPECT_FALSE(shell.application.Terminated());
    shell.DestroyWindow();
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000058");
}
}
