#include "client/AttachAttempt.h"
#include "client/FbHandle.h"
#include "client/IBError.h"
#include "BuildPaths.h"
#include "OtherTransaction.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>
#include <functional>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A database with the PRODUTO table and one product still carrying the
// placeholder barcode, ready for a press of Ok.
TTestDatabase ProductDatabase(const fs::path& file, int code)
{
    auto db = TTestDatabase::CreateEmbedded(file);
    db.ExecuteScript(MinimalProdutoWithOneProduct(code));
    return db;
}

// Runs a statement in the window's own running transaction.
void ExecuteInWindowTransaction(TForm1& form, const std::string& sql)
{
    FbStatus status;
    form.IBDatabase1.Handle()->execute(&status, form.IBTransaction1.Handle(), 0, sql.c_str(), CurrentSqlDialect, nullptr, nullptr,
                                       nullptr, nullptr);
}

std::string CountOf(const TTestDatabase& db, int code)
{
    return db.Scalar("SELECT COUNT(*) FROM PRODUTO WHERE CODIGO = " + std::to_string(code)).value_or("NULL");
}

// How many users' attachments the database has besides the asking one.
std::string OtherAttachments(const TTestDatabase& db)
{
    return db
        .Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                "AND MON$SYSTEM_FLAG = 0")
        .value_or("NULL");
}

class Connection : public testing::Test
{
protected:
    // Writes the settings file and makes its folder the current one.
    void Settings(const std::string& content) { WriteFile(dir / "tovarind.txt", content); }

    TTempDir dir;
    TCurrentDirectory cwd{dir.Path()};
    TShellUnderTest shell;
};

TEST_F(Connection, AGoodFirstLineLeavesTheConnectionOpenAndTheTransactionRunning)
{
    auto db = ProductDatabase(dir / "a.fdb", 12);
    Settings(db.ConnectionName() + "\r\n");

    shell.PressOk();

    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), db.ConnectionName());
    EXPECT_TRUE(shell.form->IBDatabase1.Connected());
    EXPECT_TRUE(shell.form->IBTransaction1.InTransaction());
    EXPECT_FALSE(shell.application.Terminated());
    // The pass was made durable before "Acabou", while the window is still open.
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000126");
}

struct BadNameCase
{
    const char* name;
    // Makes what the settings file will name, inside the folder; returns the name.
    std::function<std::string(const TTempDir&)> prepare;
};

TEST_F(Connection, ADatabaseThatCannotBeOpenedIsReportedAndTheProgramEnds)
{
    const BadNameCase cases[] = {
        {"missing file", [](const TTempDir& d) { return (d / "missing.fdb").string(); }},
        {"missing file with a trailing blank", [](const TTempDir& d) { return (d / "missing.fdb").string() + " "; }},
        {"not a database", [](const TTempDir& d) {
             WriteFile(d / "notes.fdb", std::string("this is not a database\n") + std::string(20000, 'x'));
             return (d / "notes.fdb").string();
         }},
        {"empty file", [](const TTempDir& d) {
             WriteFile(d / "empty.fdb", "");
             return (d / "empty.fdb").string();
         }},
        {"a folder", [](const TTempDir& d) {
             fs::create_directory(d / "folder.fdb");
             return (d / "folder.fdb").string();
         }},
        {"Windows-1252 name", [](const TTempDir& d) { return (d / "a\xE7\xE3o.fdb").string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir other;
        const std::string name = c.prepare(other);
        Settings(name + "\nsecond line\n");
        TShellUnderTest fresh;

        fresh.PressOk();

        ExpectEndedOnAnInvalidFile(fresh, name);
    }
}

// A name written in UTF-8, as a settings file made on Linux holds it, is
// shown by its characters, in the window and from a script, whatever the
// locale; the client is handed its bytes.
TEST_F(Connection, AMissingDatabaseNamedInUtf8IsShownByItsCharacters)
{
    const std::string name = "/dados/a\xC3\xA7\xC3\xA3o/loja.fdb";
    const QString shown = QString::fromUtf8("O arquivo /dados/ação/loja.fdb é inválido");
    Settings(name + "\n");

    shell.PressOk();
    ExpectOnlyBox(shell, TBoxKind::Message, shown);
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), name);

    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.insert("LANG", locale);
        environment.insert("LC_ALL", locale);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        program.start(QString::fromStdString(ProgramPath()), {"--sem-janela"});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), (shown + "\n").toStdString());
    }
}

// The transaction is not kept: every press reads the table in a new one,
// which sees what other users committed since the last press.
TEST_F(Connection, ASecondPressWithTheSameLineKeepsTheConnection)
{
    auto db = ProductDatabase(dir / "a.fdb", -3);
    Settings(db.ConnectionName() + "\n");
    shell.PressOk();
    ASSERT_TRUE(shell.form->IBDatabase1.Connected());
    const auto* attachment = shell.form->IBDatabase1.Handle();

    shell.PressOk();

    EXPECT_EQ(shell.form->IBDatabase1.Handle(), attachment);
    EXPECT_TRUE(shell.form->IBTransaction1.InTransaction());
    ASSERT_EQ(shell.Shown().size(), 2u);
    for (const auto& shown : shell.Shown())
        EXPECT_EQ(shown.text, QString::fromUtf8("Acabou\n1 produto(s) com código negativo ficaram sem código de barras."));
    EXPECT_FALSE(shell.application.Terminated());
}

TEST_F(Connection, AnotherDatabaseCommitsTheWorkOnTheFirstThenRunsThePassOnTheOther)
{
    auto first = ProductDatabase(dir / "first.fdb", 1);
    auto second = ProductDatabase(dir / "second.fdb", 2);
    Settings(first.ConnectionName() + "\n");
    shell.PressOk();
    ASSERT_TRUE(shell.form->IBTransaction1.InTransaction());
    ExecuteInWindowTransaction(*shell.form, "INSERT INTO PRODUTO VALUES (77, 1, '" + Placeholder + "')");
    ASSERT_EQ(CountOf(first, 77), "0") << "work of a running transaction must not be visible elsewhere yet";

    Settings(second.ConnectionName() + "\n");
    shell.PressOk();

    EXPECT_EQ(CountOf(first, 77), "1");
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), second.ConnectionName());
    EXPECT_TRUE(shell.form->IBDatabase1.Connected());
    EXPECT_TRUE(shell.form->IBTransaction1.InTransaction());
    ASSERT_EQ(shell.Shown().size(), 2u);
    EXPECT_EQ(shell.Shown()[1].text, QString("Acabou"));
    EXPECT_EQ(second.Scalar("SELECT CODIGOBARRA FROM PRODUTO WHERE CODIGO = 2"), "7000000000027");
    // The first database is no longer worked on: the new row keeps its placeholder.
    EXPECT_EQ(first.Scalar("SELECT CODIGOBARRA FROM PRODUTO WHERE CODIGO = 77"), Placeholder);
    // Only the window's connection to the second database is left.
    EXPECT_EQ(OtherAttachments(first), "0");
}

TEST_F(Connection, WorkInTheRunningTransactionIsDurableOnceTheWindowIsDestroyed)
{
    auto db = ProductDatabase(dir / "a.fdb", 1);
    Settings(db.ConnectionName() + "\n");
    shell.PressOk();
    ExecuteInWindowTransaction(*shell.form, "INSERT INTO PRODUTO VALUES (88, 1, '" + Placeholder + "')");
    ASSERT_EQ(CountOf(db, 88), "0");

    shell.DestroyWindow();

    EXPECT_EQ(CountOf(db, 88), "1");
    EXPECT_EQ(OtherAttachments(db), "0") << "the window's connection outlived it";
}

TEST_F(Connection, AnEmptyFirstLineLetsTheTableConnectToTheStoredName)
{
    struct Case
    {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty first line", "\r\nsecond line\r\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.content);
        TShellUnderTest fresh;

        fresh.PressOk();

        // The stored name ("D:\\..." reads as host "D" here) cannot be reached:
        // the table's own connect fails, which is an ordinary error, not the
        // settings file's bad name.
        const auto* box = OnlyBox(fresh, TBoxKind::Error);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->text.startsWith("O arquivo")) << box->text.toStdString();
        // What README's troubleshooting tells the user to look for.
        EXPECT_TRUE(box->text.contains("Unable to complete network request to host \"D\"")) << box->text.toStdString();
        EXPECT_EQ(fresh.form->IBDatabase1.DatabaseName(), StoredDatabaseName);
        ExpectNothingOpen(fresh);
        EXPECT_FALSE(fresh.application.Terminated());
    }
}

TEST_F(Connection, AnEmptyFirstLineAfterAGoodPressWorksOnTheOpenConnection)
{
    auto db = ProductDatabase(dir / "a.fdb", -4);
    Settings(db.ConnectionName() + "\n");
    shell.PressOk();
    ASSERT_TRUE(shell.form->IBDatabase1.Connected());
    const auto* attachment = shell.form->IBDatabase1.Handle();

    Settings("\n");
    shell.PressOk();

    ASSERT_EQ(shell.Shown().size(), 2u);
    EXPECT_EQ(shell.Shown()[1].kind, TRecordingMessageBoxes::Shown::Message);
    EXPECT_EQ(shell.Shown()[1].text,
              QString::fromUtf8("Acabou\n1 produto(s) com código negativo ficaram sem código de barras."));
    EXPECT_EQ(shell.form->IBDatabase1.DatabaseName(), db.ConnectionName());
    EXPECT_EQ(shell.form->IBDatabase1.Handle(), attachment);
    EXPECT_FALSE(shell.application.Terminated());
}

// An attach given up before it returns still counts as pending until what
// it attached is detached. The last detach of an embedded database unloads
// the engine, and a process that left through its exit handling meanwhile
// crashed in that unload. Here the detach is held up on purpose: the user
// WAITER's disconnect updates a row another transaction holds.
TEST(AbandonedAttach, IsPendingUntilWhatItAttachedIsDetached)
{
    TTempDir dir;
    const auto db = TTestDatabase::CreateEmbedded(dir / "abandoned.fdb");
    db.ExecuteScript("CREATE TABLE HELD (ID INTEGER);");
    db.ExecuteScript("INSERT INTO HELD VALUES (1);\n"
                     "SET TERM ^;\n"
                     "CREATE TRIGGER WAITER_LEAVES ON DISCONNECT AS BEGIN\n"
                     "  IF (CURRENT_USER = 'WAITER') THEN UPDATE HELD SET ID = ID + 1;\n"
                     "END^\n"
                     "SET TERM ;^\n");
    const std::string waiterDetaching =
        "SELECT COUNT(*) FROM MON$TRANSACTIONS T JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID "
        "WHERE A.MON$USER = 'WAITER'";
    auto holder = std::make_optional<TOtherTransaction>(db.ConnectionName(),
                                                        std::vector<std::string>{"UPDATE HELD SET ID = ID + 1"});

    // The attach may win the race with Abandon(); then the next one tries.
    bool abandonedInTime = false;
    for (int attempt = 0; attempt < 20 && !abandonedInTime; ++attempt) {
        const auto attach = TAttachAttempt::Start(db.ConnectionName(), ConnectionParameterBytes({"user_name=WAITER"}, CurrentSqlDialect));
        attach->Abandon();
        abandonedInTime = TAttachAttempt::AbandonedStillAttaching() > 0;
        if (abandonedInTime) {
            EXPECT_THROW(attach->Wait(), EIBError);
            break;
        }
        // The attach ended first, so Abandon() did nothing and its
        // attachment is ours: its disconnect must not wait for the holder,
        // or this thread would wait for itself.
        holder.reset();
        try {
            attach->Wait(); // detached as the returned attachment goes
        } catch (const EIBError&) {
        }
        holder.emplace(db.ConnectionName(), std::vector<std::string>{"UPDATE HELD SET ID = ID + 1"});
    }
    ASSERT_TRUE(abandonedInTime) << "every attach returned before it could be abandoned";

    // The attempt attached, then began to detach: its disconnect waits.
    QDeadlineTimer detaching(60000);
    while (db.Scalar(waiterDetaching) != "1" && !detaching.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(db.Scalar(waiterDetaching), "1") << "the abandoned attach never began to detach";
    EXPECT_EQ(TAttachAttempt::AbandonedStillAttaching(), 1) << "counted as done while it still detaches";

    holder.reset();
    QDeadlineTimer detached(60000);
    while (TAttachAttempt::AbandonedStillAttaching() > 0 && !detached.hasExpired())
        QThread::msleep(1);
    EXPECT_EQ(TAttachAttempt::AbandonedStillAttaching(), 0) << "the abandoned attach never ended";
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = 'WAITER'"), "0");
}

// Names that do not serve are passed over until the client library is found.
TEST(ClientLibrary, TheFirstCandidateThatServesIsUsed)
{
    TTempDir dir;
    Firebird::IMaster* master =
        FbClient::LoadMasterFrom({(dir / "missing.so").string(), "libanl.so.1", "libfbclient.so.2"});
    EXPECT_EQ(master, &FbClient::Master());
}

// Which names reach the database through a server, as the client library
// reads them, so the program never asks such a database about its page
// cache (a round trip) for what only the engine in the process uses.
TEST(DatabaseName, NamesAServerAsTheClientLibraryReadsIt)
{
    const std::vector<std::pair<std::string, bool>> names{
        {"/dados/loja.fdb", false},
        {"loja", false},
        {"C:\\dados\\loja.fdb", false},
        {"c:/dados/loja.fdb", false},
        {"servidor:/dados/loja.fdb", true},
        {"servidor:C:\\dados\\loja.fdb", true},
        {"servidor/3051:loja", true},
        {"127.0.0.1:loja", true},
        {"[::1]:loja", true},
        {"\\\\servidor\\dados\\loja.fdb", true},
        {"inet://servidor/dados/loja.fdb", true},
        {"xnet://loja", true},
    };
    for (const auto& [name, server] : names)
        EXPECT_EQ(NamesAServer(name), server) << name;
}
}
