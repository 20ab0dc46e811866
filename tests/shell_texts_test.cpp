/*
 * Checks the shell's text rules, then that the application object applies them to the boxes it
 * shows. The first tests run tables of cases through plain functions and a line reader: the title
 * from a file name, the full stop on error text, the first line of a text. The later ones build a
 * TShellUnderTest, let its application show or handle something, and read the boxes recorded in
 * place of real ones. Text goes in as Windows-1252 bytes and is recorded as QString, so accented
 * letters are written as byte escapes on one side and as UTF-8 on the other.
 */
#include "Application.h"
#include "ApplicationTexts.h"
#include "Cp1252.h"
#include "QStringPrinter.h"
#include "RecordingMessageBoxes.h"
#include "SettingsFile.h"
#include "ShellUnderTest.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct TitleCase
{
    const char* fileName;
    const char* title;
};

TEST(ApplicationTitle, IsTheFileNameWithoutPathOrExtensionInLowerCaseAfterTheFirstCharacter)
{
    // The title is cut at the first "." after the last separator: "/usr/bin/abc.def.x" leaves
    // "abc.def.x", then "abc". In ".hidden" that "." comes first, so nothing is left.
    const TitleCase cases[] = {
        {"C:\\Prog\\AbcDef.exe", "Abcdef"},
        {"/usr/bin/abc.def.x", "abc"},
        {"x", "x"},
        {"AtualizaBarras", "Atualizabarras"},
        {"/opt/barras/AtualizaBarras", "Atualizabarras"},
        {"C:\\Programas\\ATUALIZABARRAS.EXE", "Atualizabarras"},
        {"aBC", "abc"},                  // the first character is kept as it is
        {"1ABC", "1abc"},
        {"C:\\dir.d\\PROG", "Prog"},     // a "." in a folder name does not cut the title
        {"/home/u.v/PROG.EXE", "Prog"},
        {"C:\\a/B\\Cd.exe", "Cd"},       // the last separator of either kind wins
        {"C:/a\\B/Cd.exe", "Cd"},
        {"C:\\", ""},
        {".hidden", ""},
        {"", ""},
        {"ABC-DEF_G1.bin", "Abc-def_g1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitleFromFileName(c.fileName), c.title) << "file name: " << c.fileName;
}

struct ErrorTextCase
{
    std::string text;
    std::string shown;
};

TEST(ErrorBoxText, AppendsAFullStopOnlyAfterACharacterThatComesAfterIt)
{
    // The rule goes by byte order around "." (0x2E): "-" is 0x2D and gets no full stop, "/" is
    // 0x2F and gets one, though both are punctuation. Bytes from 0x80 up must compare as unsigned;
    // as negative chars they would sort before "." and "caf\xE9" would stay without its full stop.
    const ErrorTextCase cases[] = {
        {"File not found", "File not found."},
        {"File not found.", "File not found."},
        {"ends with a blank ", "ends with a blank "},
        {"(in brackets)", "(in brackets)"},
        {"a list,", "a list,"},
        {"a dash -", "a dash -"},
        {"Stop!", "Stop!"},
        {"a quote'", "a quote'"},
        {"two lines\n", "two lines\n"},
        {"a path /", "a path /."},
        {"a colon:", "a colon:."},
        {"Really?", "Really?."},
        {"error 0", "error 0."},
        {"error 9", "error 9."},
        {"Z", "Z."},
        {"", ""},
        {"caf\xE9", "caf\xE9."},
        {"\x80", "\x80."},
        {"...", "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.text), c.shown) << "text: \"" << c.text << '"';
}

struct FirstLineCase
{
    const char* name;
    std::string text;
    std::string line;
};

// The line read whole and in one-byte pieces: where the pieces break must
// not matter.
std::string FirstLineBytewise(std::string_view text)
{
    TFirstLineReader reader;
    // Each piece points at the loop variable and is good for that one call, so the reader must
    // copy what it keeps. The text is fed to its end, past the first line too, so bytes after the
    // line's end must be ignored.
    for (char c : text)
        reader.Feed(std::string_view(&c, 1));
    return reader.Line();
}

TEST(FirstLine, EndsAtLineFeedOrCarriageReturnLineFeed)
{
    // Only "\n" ends the line. A "\r" is dropped wherever it stands before that, so "a\rb\nc"
    // gives "ab" and not "a".
    const FirstLineCase cases[] = {
        {"line feed", "a\nb\n", "a"},
        {"carriage return and line feed", "a\r\nb\r\n", "a"},
        {"mixed ends", "a\r\nb\nc\r\n", "a"},
        {"lone carriage return is dropped", "a\rb\nc", "ab"},
        {"carriage return before the end of line", "a\r\r\nb", "a"},
        {"lone carriage return at the end", "a\r", "a"},
        {"line without an end", "only", "only"},
        {"empty text", "", ""},
        {"one empty line", "\n", ""},
        {"one empty line with carriage return", "\r\n", ""},
        {"empty first line before others", "\n\nx\n\n", ""},
        {"blanks kept", " a \n\tb\t\n", " a "},
        {"tabs kept", "\tb\t\r\n", "\tb\t"},
        {"bytes above ASCII kept", "C:\\a\xE7\xE3o.fdb\r\n", "C:\\a\xE7\xE3o.fdb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstLine(c.text), c.line) << c.name;
        EXPECT_EQ(FirstLineBytewise(c.text), c.line) << c.name << ", fed byte by byte";
    }
}

TEST(FirstLine, DropsAByteOrderMarkOnlyAtTheVeryStart)
{
    // The mark is the three bytes EF BB BF and counts only as the first bytes fed: a "\r" before
    // it, though dropped itself, already uses up the start. Fed byte by byte, EF BB may still
    // become a mark, so when "/" follows instead, both bytes have to turn up in the line.
    const FirstLineCase cases[] = {
        {"mark before the name", "\xEF\xBB\xBF/dados/loja.fdb\r\nx", "/dados/loja.fdb"},
        {"mark alone on the line", "\xEF\xBB\xBF\r\n/dados/loja.fdb", ""},
        {"mark and nothing else", "\xEF\xBB\xBF", ""},
        {"mark with a lone carriage return", "\xEF\xBB\xBF\ra\rb", "ab"},
        {"mark before blanks", "\xEF\xBB\xBF \t/a.fdb \n", " \t/a.fdb "},
        {"second mark kept", "\xEF\xBB\xBF\xEF\xBB\xBF/a.fdb", "\xEF\xBB\xBF/a.fdb"},
        {"mark inside the line kept", "/a\xEF\xBB\xBF.fdb", "/a\xEF\xBB\xBF.fdb"},
        {"mark after a blank kept", " \xEF\xBB\xBF/a.fdb", " \xEF\xBB\xBF/a.fdb"},
        {"mark after a carriage return kept", "\r\xEF\xBB\xBF/a.fdb", "\xEF\xBB\xBF/a.fdb"},
        {"mark on the second line is not read", "/a.fdb\n\xEF\xBB\xBF/b.fdb", "/a.fdb"},
        {"part of a mark kept", "\xEF\xBB/a.fdb", "\xEF\xBB/a.fdb"},
        {"UTF-16 mark kept", "\xFF\xFE/a.fdb", "\xFF\xFE/a.fdb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstLine(c.text), c.line) << c.name;
        EXPECT_EQ(FirstLineBytewise(c.text), c.line) << c.name << ", fed byte by byte";
    }
}

struct LongLineCase
{
    const char* name;
    std::string text;
    // What TooLong() must answer after the whole text; the expected line is the same in both
    // cases.
    bool tooLong;
};

TEST(FirstLine, KeepsALineUpToTheBoundWholeAndOnlyTheStartOfALongerOne)
{
    constexpr std::size_t bound = TFirstLineReader::MaxLineBytes;
    std::string atBound(bound, 'x');
    // One different byte shows a shifted or repeated piece, which a run of equal bytes would hide.
    // The index must stay below the bound.
    atBound[12345] = 'y';
    const std::string pastBound = atBound + "z";
    // The bound counts the bytes kept: a mark and dropped carriage returns do not use it up, so
    // those texts may be longer than the bound and still not be too long.
    const LongLineCase cases[] = {
        {"at the bound", atBound + "\r\nnext", false},
        {"at the bound, after a mark", "\xEF\xBB\xBF" + atBound + "\nnext", false},
        {"at the bound, with carriage returns", "\r" + atBound.substr(0, 100) + "\r" + atBound.substr(100) + "\r\n", false},
        {"one byte past the bound", pastBound + "\nnext", true},
        {"one byte past the bound, after a mark", "\xEF\xBB\xBF" + pastBound + "\n", true},
        {"past the bound, without an end", pastBound + std::string(3 * bound, '\0'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFirstLineReader reader;
        // The first 1000 bytes hold neither a line end nor enough to pass the bound, so the reader
        // must still be waiting. A case added here needs at least 1000 bytes before its line end.
        reader.Feed(std::string_view(c.text).substr(0, 1000));
        EXPECT_FALSE(reader.Complete());
        reader.Feed(std::string_view(c.text).substr(1000));
        EXPECT_TRUE(reader.Complete());
        // Input after completion must change neither the line nor the verdict.
        reader.Feed("more\n");
        EXPECT_EQ(reader.TooLong(), c.tooLong);
        EXPECT_EQ(reader.Line(), atBound);
    }
}

TEST(FirstLine, IsKnownTooLongOnceFedPastTheBoundWithoutAnEnd)
{
    // A device that never ends its line, such as /dev/zero: the reader says
    // so within a few bytes of the bound, holding no more than the bound.
    TFirstLineReader reader;
    std::size_t fed = 0;
    const std::string piece(4096, '\0');
    // The second condition stops the test if the reader never completes.
    while (!reader.Complete() && fed < 100 * TFirstLineReader::MaxLineBytes) {
        reader.Feed(piece);
        fed += piece.size();
    }
    EXPECT_TRUE(reader.TooLong());
    // The bound can be crossed anywhere inside a piece, so up to one piece more may be fed. With a
    // bound of 8192, two pieces would fill it exactly and the third would pass it, at 12288.
    EXPECT_LE(fed, TFirstLineReader::MaxLineBytes + piece.size());
    EXPECT_EQ(reader.Line(), std::string(TFirstLineReader::MaxLineBytes, '\0'));
}

TEST(Application, ShowsMessagesUnderItsTitleFromWindows1252)
{
    TShellUnderTest shell("Atualiza\xE7\xE3o");
    shell.application.ShowMessage("O arquivo C:\\a.fdb \xE9 inv\xE1lido");
    // ASSERT rather than EXPECT, as the next line would read past the end of an empty list.
    ASSERT_EQ(shell.Shown().size(), 1u);
    const auto& shown = shell.Shown()[0];
    EXPECT_EQ(shown.kind, TRecordingMessageBoxes::Shown::Message);
    EXPECT_EQ(shown.caption, QString::fromUtf8("Atualização"));
    // A message is shown as given: unlike an exception's text, it gets no full stop.
    EXPECT_EQ(shown.text, QString::fromUtf8("O arquivo C:\\a.fdb é inválido"));
}

TEST(Application, ShowsAnExceptionInTheErrorBoxWithTheFullStopRule)
{
    TShellUnderTest shell;
    shell.application.ShowException(std::runtime_error("File not found"));
    // The literal is split because a hex escape takes in every hex digit after it, and the "d" of
    // "digo" is one. The last byte, \x80, is the euro sign and sorts after ".", so a full stop is
    // added.
    shell.application.ShowException(std::runtime_error("c\xF3" "digo inv\xE1lido: \x80"));
    shell.application.ShowException(std::runtime_error("Done."));
    ASSERT_EQ(shell.Shown().size(), 3u);
    for (const auto& shown : shell.Shown()) {
        EXPECT_EQ(shown.kind, TRecordingMessageBoxes::Shown::Error);
        EXPECT_EQ(shown.caption, QString::fromUtf8("Atualizabarras"));
    }
    EXPECT_EQ(shell.Shown()[0].text, QString::fromUtf8("File not found."));
    EXPECT_EQ(shell.Shown()[1].text, QString::fromUtf8("código inválido: €."));
    EXPECT_EQ(shell.Shown()[2].text, QString::fromUtf8("Done."));
}

TEST(Application, HandleEventShowsWhatEscapesTheHandlerAndGoesOn)
{
    TShellUnderTest shell;
    bool ranAfter = false;
    shell.application.HandleEvent([] { throw EInOutError(2, "File not found"); });
    // An int carries no message, so the box shows a fixed text instead.
    shell.application.HandleEvent([] { throw 42; });
    shell.application.HandleEvent([&] { ranAfter = true; });

    ASSERT_EQ(shell.Shown().size(), 2u);
    EXPECT_EQ(shell.Shown()[0].kind, TRecordingMessageBoxes::Shown::Error);
    EXPECT_EQ(shell.Shown()[0].text, QString::fromUtf8("File not found."));
    EXPECT_EQ(shell.Shown()[1].kind, TRecordingMessageBoxes::Shown::Error);
    EXPECT_EQ(shell.Shown()[1].text, QString::fromUtf8("Unknown error."));
    EXPECT_TRUE(ranAfter);
    EXPECT_FALSE(shell.application.Terminated());
}

// Boxes whose error box fails the first few times it is asked for (a box
// that cannot be built, out of memory), recording the boxes that did show.
class TFailingErrorBoxes : public TRecordingMessageBoxes
{
public:
    explicit TFailingErrorBoxes(int failures) : failures_(failures) {}
    void ShowError(const std::string& caption, const std::string& text) override
    {
        // Counted before the throw, so failed attempts are included.
        ++asked;
        // With failures at 1, the first call sees 1 and throws, the second sees 0 and shows the
        // box. The count then runs below zero, which still means no failure.
        if (failures_-- > 0)
            throw std::runtime_error("the error box cannot be shown");
        TRecordingMessageBoxes::ShowError(caption, text);
    }
    int asked = 0;

private:
    int failures_;
};

TEST(Application, HandleEventGoesOnWhenTheErrorBoxItselfFails)
{
    // 1: the box for the failure fails, the "Unknown error." box shows;
    // 2: both fail, nothing shows. Either way the event loop goes on (a
    // failure here would end the test program).
    for (const int failures : {1, 2}) {
        SCOPED_TRACE("failing boxes: " + std::to_string(failures));
        auto owned = std::make_unique<TFailingErrorBoxes>(failures);
        // Taken before the move, since owned is empty afterwards; valid as long as the shell holds
        // the boxes.
        TFailingErrorBoxes& boxes = *owned;
        TShellUnderTest shell("Atualizabarras", std::move(owned));
        bool ranAfter = false;

        shell.application.HandleEvent([] { throw EInOutError(2, "File not found"); });
        shell.application.HandleEvent([&] { ranAfter = true; });

        // Two attempts in both rounds: a failed "Unknown error." box is not tried again.
        EXPECT_EQ(boxes.asked, 2);
        if (failures == 1) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8("Unknown error."));
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        EXPECT_TRUE(ranAfter);
        EXPECT_FALSE(shell.application.Terminated());
    }
}

TEST(Application, HandleEventShowsNothingWhenTheHandlerSucceeds)
{
    TShellUnderTest shell;
    int calls = 0;
    shell.application.HandleEvent([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shell.Shown().empty());
}

TEST(Application, TerminateEndsTheRunningEventLoop)
{
    TShellUnderTest shell;
    EXPECT_FALSE(shell.application.Terminated());
    bool handlerReturned = false;
    // Queued so that it runs inside exec(): quitting a Qt loop that has not started has no effect.
    QTimer::singleShot(0, [&] {
        shell.application.HandleEvent([&] { shell.application.Terminate(); });
        handlerReturned = true;
    });
    // Only there so a loop that does not end fails the test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // A result of 99 tells the watchdog's exit from the normal one, 0.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);

    const int result = QApplication::exec();
    watchdog.stop();

    EXPECT_EQ(result, 0) << "the event loop did not end when the application was terminated";
    // Terminate() comes back to its caller; the loop ends only after the handler has finished.
    EXPECT_TRUE(handlerReturned);
    EXPECT_TRUE(shell.application.Terminated());
    EXPECT_TRUE(shell.Shown().empty());
}
}

// The program file's name reaches the title rule as Windows-1252, so an
// accented name keeps its letters and round-trips to what the user reads.
TEST(ApplicationTitle, ProgramFileNamesConvertToTheSingleByteCodePage)
{
    struct Case
    {
        const char* utf8;
        std::string cp1252;
    };
    const Case cases[] = {
        {"/opt/AtualizaBarras", "/opt/AtualizaBarras"},
        {"/opt/Atualização.exe", "/opt/Atualiza\xE7\xE3o.exe"},
        {"€ and Œ", "\x80 and \x8C"},
        {"中", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCp1252(QString::fromUtf8(c.utf8)), c.cp1252) << c.utf8;
        // A character outside the code page becomes "?", which cannot be turned back.
        if (c.cp1252 != "?") {
            EXPECT_EQ(FromCp1252(c.cp1252), QString::fromUtf8(c.utf8)) << c.utf8;
        }
    }
    // Lower case applies to accented bytes too: \xC7\xC3 in the upper-case name become \xE7\xE3.
    EXPECT_EQ(ApplicationTitleFromFileName(ToCp1252(QString::fromUtf8("/opt/ATUALIZAÇÃO.exe"))), "Atualiza\xE7\xE3o");
}
