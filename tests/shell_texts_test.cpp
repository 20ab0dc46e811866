#include "Application.h"
#include "ApplicationTexts.h"
#include "Cp1252.h"
#include "QStringPrinter.h"
#include "RecordingMessageBoxes.h"
#include "SettingsFile.h"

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

struct LinesCase
{
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(SplitLines, EndsLinesAtLineFeedOrCarriageReturnLineFeed)
{
    const LinesCase cases[] = {
        {"line feed", "a\nb\n", {"a", "b"}},
        {"carriage return and line feed", "a\r\nb\r\n", {"a", "b"}},
        {"mixed ends", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"lone carriage return is dropped", "a\rb\nc", {"ab", "c"}},
        {"carriage return before the end of line", "a\r\r\nb", {"a", "b"}},
        {"lone carriage return at the end", "a\r", {"a"}},
        {"last line without an end", "first\nlast", {"first", "last"}},
        {"single line without an end", "only", {"only"}},
        {"empty text", "", {}},
        {"one empty line", "\n", {""}},
        {"one empty line with carriage return", "\r\n", {""}},
        {"empty lines kept", "\n\nx\n\n", {"", "", "x", ""}},
        {"blanks kept", " a \n\tb\t\n", {" a ", "\tb\t"}},
        {"bytes above ASCII kept", "C:\\a\xE7\xE3o.fdb\r\n", {"C:\\a\xE7\xE3o.fdb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
}

TEST(SplitLines, KeepsAVeryLongLineWhole)
{
    std::string longLine(1 << 20, 'x');
    longLine[12345] = 'y';
    const auto lines = SplitLines(longLine + "\r\nnext");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "next");
}

// The application's boxes, read through a recorder.
struct RecordedApplication
{
    explicit RecordedApplication(std::string title, std::unique_ptr<TRecordingMessageBoxes> owned =
                                                        std::make_unique<TRecordingMessageBoxes>())
        : boxes(owned.get()), application(std::move(title), std::move(owned))
    {
    }
    TRecordingMessageBoxes* boxes; // owned by the application
    TApplication application;
};

TEST(Application, ShowsMessagesUnderItsTitleFromWindows1252)
{
    RecordedApplication recorded("Atualiza\xE7\xE3o");
    recorded.application.ShowMessage("O arquivo C:\\a.fdb \xE9 inv\xE1lido");
    ASSERT_EQ(recorded.boxes->shown.size(), 1u);
    const auto& shown = recorded.boxes->shown[0];
    EXPECT_EQ(shown.kind, TRecordingMessageBoxes::Shown::Message);
    EXPECT_EQ(shown.caption, QString::fromUtf8("Atualização"));
    EXPECT_EQ(shown.text, QString::fromUtf8("O arquivo C:\\a.fdb é inválido"));
}

TEST(Application, ShowsAnExceptionInTheErrorBoxWithTheFullStopRule)
{
    RecordedApplication recorded("Atualizabarras");
    recorded.application.ShowException(std::runtime_error("File not found"));
    recorded.application.ShowException(std::runtime_error("c\xF3" "digo inv\xE1lido: \x80"));
    recorded.application.ShowException(std::runtime_error("Done."));
    ASSERT_EQ(recorded.boxes->shown.size(), 3u);
    for (const auto& shown : recorded.boxes->shown) {
        EXPECT_EQ(shown.kind, TRecordingMessageBoxes::Shown::Error);
        EXPECT_EQ(shown.caption, QString::fromUtf8("Atualizabarras"));
    }
    EXPECT_EQ(recorded.boxes->shown[0].text, QString::fromUtf8("File not found."));
    EXPECT_EQ(recorded.boxes->shown[1].text, QString::fromUtf8("código inválido: €."));
    EXPECT_EQ(recorded.boxes->shown[2].text, QString::fromUtf8("Done."));
}

TEST(Application, HandleEventShowsWhatEscapesTheHandlerAndGoesOn)
{
    RecordedApplication recorded("Atualizabarras");
    bool ranAfter = false;
    recorded.application.HandleEvent([] { throw EInOutError(2, "File not found"); });
    recorded.application.HandleEvent([] { throw 42; });
    recorded.application.HandleEvent([&] { ranAfter = true; });

    ASSERT_EQ(recorded.boxes->shown.size(), 2u);
    EXPECT_EQ(recorded.boxes->shown[0].kind, TRecordingMessageBoxes::Shown::Error);
    EXPECT_EQ(recorded.boxes->shown[0].text, QString::fromUtf8("File not found."));
    EXPECT_EQ(recorded.boxes->shown[1].kind, TRecordingMessageBoxes::Shown::Error);
    EXPECT_EQ(recorded.boxes->shown[1].text, QString::fromUtf8("Unknown error."));
    EXPECT_TRUE(ranAfter);
    EXPECT_FALSE(recorded.application.Terminated());
}

TEST(Application, HandleEventShowsNothingWhenTheHandlerSucceeds)
{
    RecordedApplication recorded("Atualizabarras");
    int calls = 0;
    recorded.application.HandleEvent([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(recorded.boxes->shown.empty());
}

TEST(Application, TerminateEndsTheRunningEventLoop)
{
    RecordedApplication recorded("Atualizabarras");
    EXPECT_FALSE(recorded.application.Terminated());
    bool handlerReturned = false;
    QTimer::singleShot(0, [&] {
        recorded.application.HandleEvent([&] { recorded.application.Terminate(); });
        handlerReturned = true;
    });
    // Only there so a loop that does not end fails the test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);

    const int result = QApplication::exec();
    watchdog.stop();

    EXPECT_EQ(result, 0) << "the event loop did not end when the application was terminated";
    EXPECT_TRUE(handlerReturned);
    EXPECT_TRUE(recorded.application.Terminated());
    EXPECT_TRUE(recorded.boxes->shown.empty());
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
        if (c.cp1252 != "?") {
            EXPECT_EQ(FromCp1252(c.cp1252), QString::fromUtf8(c.utf8)) << c.utf8;
        }
    }
    EXPECT_EQ(ApplicationTitleFromFileName(ToCp1252(QString::fromUtf8("/opt/ATUALIZAÇÃO.exe"))), "Atualiza\xE7\xE3o");
}
