/*
 * Follows the first line of tovarind.txt from the file to the database name the window opens. The
 * earlier tests call the path, reading and code page functions directly; the later ones press Ok
 * in a whole window and look at the boxes, the connection and the database. The two halves share
 * the writer of a long tail and the table of overlong lines, so a bound checked on the reader is
 * also checked on the press. The file is looked up in the current directory, which therefore has
 * to be set before each press.
 */
#include "ProdutoRows.h"
#include "SettingsFile.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "Windows1252.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;

// ---- Reading the file itself -------------------------------------------

TEST(SettingsFilePath, IsTovarindTxtInTheCurrentDirectory)
{
    TTempDir dir;
    TCurrentDirectory cwd(dir.Path());
    // Compared with current_path() and not with dir, since the system reports the directory with
    // symbolic links resolved and the temporary path may contain one.
    EXPECT_EQ(SettingsFilePath(), fs::current_path().string() + "/tovarind.txt");
}

TEST(SettingsFilePath, FailsWithPathNotFoundWhenTheCurrentDirectoryIsGone)
{
    TTempDir dir;
    fs::create_directory(dir / "gone");
    // The directory has to be entered before it is removed. Linux lets a process stay in a deleted
    // directory, but asking for its path then fails, and that failure is what the test needs.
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

TEST(ReadTextFileFirstLine, ReadsTheFirstLineOfTheFile)
{
    TTempDir dir;
    WriteFile(dir / "t.txt", "first\r\nsecond\nthird");
    EXPECT_EQ(ReadTextFileFirstLine((dir / "t.txt").string()), "first");
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the f of "first" would become part of \xBF.
    WriteFile(dir / "bom.txt", "\xEF\xBB\xBF" "first\r\nsecond\n");
    EXPECT_EQ(ReadTextFileFirstLine((dir / "bom.txt").string()), "first");
    // An empty file is no error: it gives an empty line.
    WriteFile(dir / "empty.txt", "");
    EXPECT_EQ(ReadTextFileFirstLine((dir / "empty.txt").string()), "");
}

// A log appended to the file by mistake: 50 MB of lines after the name,
// written a piece at a time so the test itself holds little of it.
void WriteWithLongTail(const fs::path& file, const std::string& firstLine)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    // A failed ASSERT leaves this helper but not the test that called it, so the caller carries on
    // without the file.
    ASSERT_NE(out, nullptr);
    std::fputs((firstLine + "\r\n").c_str(), out);
    const std::string logLine = "2024-05-02 10:00:00 linha de registro que nada tem a ver com o banco\r\n";
    for (std::size_t written = 0; written < 50u << 20; written += logLine.size())
        std::fputs(logLine.c_str(), out);
    std::fclose(out);
}

TEST(ReadTextFileFirstLine, ReadsPastALongTail)
{
    TTempDir dir;
    WriteWithLongTail(dir / "t.txt", "/dados/loja.fdb");
    // Confirms that the tail was really written; with a short file the read below would pass
    // without showing anything.
    ASSERT_GT(fs::file_size(dir / "t.txt"), 50u << 20);
    EXPECT_EQ(ReadTextFileFirstLine((dir / "t.txt").string()), "/dados/loja.fdb");
}

struct ReadErrorCase
{
    const char* name;
    // Sets up the obstacle inside the case's own folder, so that no case sees what another left
    // behind.
    std::function<std::string(const TTempDir&)> prepare; // returns the path to read
    int code;
    const char* text;
};

TEST(ReadTextFileFirstLine, RaisesTheRunTimeErrorForAFileThatCannotBeRead)
{
    const ReadErrorCase cases[] = {
        {"missing file", [](const TTempDir& dir) { return (dir / "tovarind.txt").string(); }, 2, "File not found"},
        {"missing folder", [](const TTempDir& dir) { return (dir / "none" / "tovarind.txt").string(); }, 2,
         "File not found"},
        {"a folder", [](const TTempDir& dir) {
             // The path exists, so the error is 5 and not the 2 of a missing file.
             fs::create_directory(dir / "tovarind.txt");
             return (dir / "tovarind.txt").string();
         }, 5, "Access denied"},
        {"a file used as a folder", [](const TTempDir& dir) {
             // A regular file stands where the path needs a folder. That gives 3, whereas a folder
             // that is simply absent gives 2 like an absent file.
             WriteFile(dir / "file", "x");
             return (dir / "file" / "tovarind.txt").string();
         }, 3, "Path not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string path = c.prepare(dir);
        try {
            ReadTextFileFirstLine(path);
            // ADD_FAILURE records the failure and goes on, where FAIL would return and skip the
            // remaining cases.
            ADD_FAILURE() << "no error reading " << path;
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

// ---- The database name for a client that takes the ANSI code page --------

// Windows-1252 as the ANSI code page, as on the shops' Windows.
std::optional<std::string> InWindows1252(std::u32string_view characters)
{
    std::string bytes;
    for (const char32_t character : characters) {
        // One character without a byte makes the whole result empty, so the caller gets either the
        // complete name or none, not a name with holes.
        const std::optional<char> byte = UnicodeToWindows1252(character);
        if (!byte)
            return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

TEST(DatabaseNameFromFirstLine, ConvertsAUtf8LineToTheAnsiCodePage)
{
    // ç, ã and € take two, two and three bytes in UTF-8 and one each in the code page: E7, E3 and
    // 80.
    EXPECT_EQ(DatabaseNameFromFirstLine("D:\\Lojas\\Promoção\\Estoque€.fdb", InWindows1252),
              "D:\\Lojas\\Promo\xE7\xE3o\\Estoque\x80.fdb");
    // ASCII has the same bytes in both encodings, so such a line comes out as it went in.
    EXPECT_EQ(DatabaseNameFromFirstLine("servidor:C:\\Dados\\Loja.fdb", InWindows1252), "servidor:C:\\Dados\\Loja.fdb");
}

// A line that is not valid UTF-8 is taken to be in the code page already. In "Promo\xE7\xE3o" the
// E7 announces a three-byte sequence, but E3 cannot continue one. In the loop, C3 is cut off, C0
// AF is a two-byte slash, ED A0 80 is a surrogate and F5 would lie beyond U+10FFFF.
TEST(DatabaseNameFromFirstLine, KeepsALineWrittenInTheAnsiCodePage)
{
    // "Promoção" as an older Notepad saved it: not UTF-8.
    EXPECT_EQ(DatabaseNameFromFirstLine("D:\\Promo\xE7\xE3o.fdb", InWindows1252), "D:\\Promo\xE7\xE3o.fdb");
    // Bytes that only look like UTF-8's lead bytes, an over-long form, a
    // surrogate: none of them is UTF-8.
    for (const std::string line : {"C:\\\xC3", "C:\\\xC0\xAF", "C:\\\xED\xA0\x80", "C:\\\xF5\x80\x80\x80"})
        EXPECT_EQ(DatabaseNameFromFirstLine(line, InWindows1252), line);
}

// Windows-1252 has no Cyrillic letters, so the converter returns nothing and the line stays in
// UTF-8 instead of losing characters.
TEST(DatabaseNameFromFirstLine, KeepsAUtf8LineTheCodePageCannotHold)
{
    const std::string line = "C:\\Склад\\loja.fdb";
    EXPECT_EQ(DatabaseNameFromFirstLine(line, InWindows1252), line);
}

// A first line of `bytes` bytes of 'a', then a line feed and a short tail.
void WriteLongFirstLine(const fs::path& file, std::size_t bytes)
{
    WriteFile(file, std::string(bytes, 'a') + "\r\nsecond line\r\n");
}

struct TooLongCase
{
    const char* name;
    std::function<std::string(const TTempDir&)> prepare; // returns the path to read
    char filler;                                         // what the line is made of
};

// Used by the reader test below and by the press test near the end. Each line is made of one
// repeated ASCII character, so the expected text can be built from filler and a length, and bytes
// and characters count the same.
const TooLongCase TooLongCases[] = {
    {"a first line of 10 MB", [](const TTempDir& dir) {
         WriteLongFirstLine(dir / "tovarind.txt", 10u << 20);
         return (dir / "tovarind.txt").string();
     }, 'a'},
    {"one byte past the bound", [](const TTempDir& dir) {
         // The shortest line that is refused; the reader test also reads one of exactly
         // MaxLineBytes, which is accepted.
         WriteLongFirstLine(dir / "tovarind.txt", TFirstLineReader::MaxLineBytes + 1);
         return (dir / "tovarind.txt").string();
     }, 'a'},
    // A line without an end: reading on would never stop.
    {"/dev/zero", [](const TTempDir& dir) {
         fs::create_symlink("/dev/zero", dir / "tovarind.txt");
         return (dir / "tovarind.txt").string();
     }, '\0'},
};

TEST(ReadTextFileFirstLine, StopsAtTheBoundWithTheStartOfALineTooLongToBeAName)
{
    for (const auto& c : TooLongCases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string path = c.prepare(dir);
        try {
            ReadTextFileFirstLine(path);
            ADD_FAILURE() << "a line too long was read as a name";
        } catch (const EFirstLineTooLong& tooLong) {
            // The exception carries exactly MaxLineBytes bytes, however long the line was, so the
            // caller has a beginning to show.
            EXPECT_EQ(tooLong.Start(), std::string(TFirstLineReader::MaxLineBytes, c.filler));
        }
    }
    TTempDir dir;
    // At exactly the bound the line is still a name: the carriage return and line feed after it do
    // not count towards its length.
    WriteLongFirstLine(dir / "t.txt", TFirstLineReader::MaxLineBytes);
    EXPECT_EQ(ReadTextFileFirstLine((dir / "t.txt").string()), std::string(TFirstLineReader::MaxLineBytes, 'a'));
}

struct FifoCase
{
    const char* name;
    std::optional<std::string> written; // what another program writes to the FIFO, then closes; none: nobody
    std::optional<std::string> line;    // the line read; none: the read is cancelled
};

TEST(ReadTextFileFirstLine, WaitsForAFifoOnlyUntilCancelled)
{
    const FifoCase cases[] = {
        {"another program writes the name", "/dados/loja.fdb\r\nsecond line\n", "/dados/loja.fdb"},
        {"nobody writes to it", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const fs::path fifo = dir / "tovarind.txt";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer;
        if (c.written) {
            // The writer needs its own thread: opening a FIFO for writing blocks until someone
            // opens it for reading, and the reader runs on this thread.
            writer = std::thread([&] {
                // Opening for writing waits for the reader.
                if (std::FILE* out = std::fopen(fifo.c_str(), "wb")) {
                    std::fputs(c.written->c_str(), out);
                    std::fclose(out);
                }
            });
        }
        // The press's check: here it cancels a read still waiting once
        // called a few times.
        int checks = 0;
        // Throws on the third call, and just in the case without a writer, so a slow writer is not
        // cut off. The third call also shows that the reader keeps checking while it waits.
        const auto checkCancelled = [&] {
            if (++checks == 3 && !c.written)
                throw std::runtime_error("cancelled");
        };
        // Stays empty when the read is cancelled, which is what the case without a writer expects.
        std::optional<std::string> line;
        try {
            line = ReadTextFileFirstLine(fifo.string(), checkCancelled);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "cancelled");
        }
        if (writer.joinable()) {
            // Lets a writer that is still waiting for a reader go.
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            // Joined while the extra reader is still open: writing to a FIFO that has no reader
            // raises SIGPIPE, which by default ends the whole process.
            writer.join();
            ::close(reader);
        }
        EXPECT_EQ(line, c.line);
    }
}

// ---- The settings file read by a press of Ok ---------------------------

struct UnreadableCase
{
    const char* name;
    std::function<fs::path(const TTempDir&)> prepare; // returns the current directory for the press
    // A flag and not part of prepare, because the directory can be removed only after the test has
    // entered it.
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

        // The box shows the run-time error's text with a full stop added: "File not found" becomes
        // "File not found."
        ExpectOnlyBox(shell, TBoxKind::Error, c.shown);
        ExpectNothingOpen(shell);
        EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), StoredDatabaseName);
        // An unreadable file leaves the program running, unlike a first line that is too long,
        // which ends it.
        EXPECT_FALSE(shell.application.Terminated());
    }
}

TEST(SettingsFileOnPress, OnlyTheFirstLineNamesTheDatabase)
{
    TTempDir dir;
    auto first = TTestDatabase::CreateEmbedded(dir / "first.fdb");
    auto second = TTestDatabase::CreateEmbedded(dir / "second.fdb");
    // Both databases hold the same product, so the barcodes at the end tell which of them was
    // opened: CODIGO 5 gives 7 + 3*5 = 22, check digit 8, in the first, while the second keeps its
    // placeholder.
    for (const auto* db : {&first, &second})
        db->ExecuteScript(MinimalProdutoWithOneProduct(5));
    WriteFile(dir / "tovarind.txt", first.ConnectionName() + "\n" + second.ConnectionName() + "\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    shell.PressOk();

    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), first.ConnectionName());
    shell.DestroyWindow();
    EXPECT_EQ(first.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000058");
    EXPECT_EQ(second.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), Placeholder);
}

TEST(SettingsFileOnPress, AFirstLineWithATrailingBlankIsHandedOverUnchanged)
{
    TTempDir dir;
    auto db = TTestDatabase::CreateEmbedded(dir / "a.fdb");
    db.ExecuteScript(MinimalProdutoWithOneProduct(5));
    const std::string nameWithBlank = db.ConnectionName() + " ";
    // The line end is taken off, but the blank before it belongs to the name.
    WriteFile(dir / "tovarind.txt", nameWithBlank + "\r\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    shell.PressOk();

    // The connection keeps the name exactly as the line has it; Firebird
    // itself ignores trailing blanks in a file name and opens the database.
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), nameWithBlank);
    EXPECT_TRUE(shell.form->IBDatabase1.Connected());
    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_FALSE(shell.application.Terminated());
    shell.DestroyWindow();
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000058");
}

struct SavedFileCase
{
    const char* name;
    // Takes the name as an argument because it is known only once the case's database has been
    // created.
    std::function<void(const fs::path& file, const std::string& databaseName)> write;
};

TEST(SettingsFileOnPress, AFileSavedAsUtf8WithAMarkOrWithALongTailNamesTheDatabase)
{
    const SavedFileCase cases[] = {
        {"byte-order mark", [](const fs::path& file, const std::string& name) {
             WriteFile(file, "\xEF\xBB\xBF" + name + "\r\n");
         }},
        {"50 MB of lines after the name", [](const fs::path& file, const std::string& name) {
             WriteWithLongTail(file, name);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        auto db = TTestDatabase::CreateEmbedded(dir / "a.fdb");
        db.ExecuteScript(MinimalProdutoWithOneProduct(5));
        c.write(dir / "tovarind.txt", db.ConnectionName());
        TCurrentDirectory cwd(dir.Path());
        TShellUnderTest shell;

        shell.PressOk();

        EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), db.ConnectionName());
        ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
        EXPECT_FALSE(shell.application.Terminated());
        shell.DestroyWindow();
        EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000058");
    }
}

TEST(SettingsFileOnPress, AFirstLineTooLongToBeANameEndsTheProgramAsANameThatCannotBeOpened)
{
    for (const auto& c : TooLongCases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        // The returned path is not needed here: the press finds the file through the current
        // directory.
        c.prepare(dir);
        TCurrentDirectory cwd(dir.Path());
        TShellUnderTest shell;

        shell.PressOk();

        // The name cut to its first 260 characters.
        ExpectOnlyBox(shell, TBoxKind::Message,
                      QString::fromUtf8("O arquivo ") + QString(260, QChar(c.filler)) + QString::fromUtf8("… é inválido"));
        EXPECT_TRUE(shell.application.Terminated());
        ExpectNothingOpen(shell);
        // The overlong text is shown in the message but does not reach the connection, which keeps
        // the name it had.
        EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), StoredDatabaseName);
    }
}

TEST(SettingsFileOnPress, ASettingsFileThatKeepsThePressWaitingIsCancelledLikeTheRest)
{
    TTempDir dir;
    // Nobody opens this FIFO for writing, so the press would wait for its first line without end.
    ASSERT_EQ(::mkfifo((dir / "tovarind.txt").c_str(), 0600), 0);
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;
    bool cancelled = false;
    QTimer cancel;
    // PressOk does not return while the press waits, so the key has to come from a timer, which
    // fires only if the waiting press keeps handling events. An enabled Button1 means that the
    // press has not started yet, and that tick does nothing.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // Esc on the window once the press runs, which the press takes as Cancelar.
        if (cancelled || shell.form->Button1->isEnabled())
            return;
        // Set before the key is sent, so that a tick arriving while the key is being handled does
        // not send a second one.
        cancelled = true;
        QTest::keyClick(shell.form.get(), Qt::Key_Escape);
    });
    cancel.start(20);

    shell.PressOk();

    // Without this, a press that ended for some other reason could be taken for a cancelled one.
    EXPECT_TRUE(cancelled);
    // Cancelled before anything was opened: none written, as any cancel says.
    EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{CancelledMessage(0)});
    EXPECT_FALSE(shell.application.Terminated());
    ExpectNothingOpen(shell);
    // The button works again, so the user can correct the file and press once more.
    EXPECT_TRUE(shell.form->Button1->isEnabled());
}
}
