/*
 * Provokes refused opens, a failed library load and component calls made in the wrong state, then
 * checks the exception type and the code or text it carries. OpenFailureCode serves both the
 * parameterised cases, which work on files in a temporary folder, and the refused login on the
 * test server. The misuse test runs its calls in order over one set of components, so an earlier
 * call leaves state behind for the later ones.
 */
#include "EnvironmentVariable.h"
#include "client/FbHandle.h"
#include "components/IBDatabase.h"
#include "components/IBField.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A failure of the client or the engine is an EIBError carrying the engine's
// code; a call a component's state does not allow is an EComponentMisuse,
// which is no EIBError, so a catch meant for the database never takes it.

namespace
{
// The path is made by a function because the temporary folder exists only once the test body runs.
struct TOpenFailureCase
{
    // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* name;
    // The database name to attach to, made in the temporary folder.
    std::function<std::string(const TTempDir&)> prepare;
    long code;
};

// GoogleTest finds this overload by argument type and shows the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TOpenFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Returns the code of the EIBError that Open raises. An open that succeeds is recorded as a
// failure and gives -1; an exception of another type passes through to the test.
long OpenFailureCode(const std::string& databaseName, std::vector<std::string> params)
{
    TIBDatabase database(databaseName, std::move(params));
    try {
        database.Open();
    } catch (const EIBError& error) {
        // A refused open must not leave the component reporting a connection.
        EXPECT_FALSE(database.Connected());
        return error.ErrorCode();
    }
    ADD_FAILURE() << databaseName << " opened";
    return -1;
}

class ErrorKinds : public testing::TestWithParam<TOpenFailureCase>
{
};

TEST_P(ErrorKinds, AnOpenTheEngineRefusesCarriesItsCode)
{
    TTempDir dir;
    EXPECT_EQ(OpenFailureCode(GetParam().prepare(dir), LoginParamsFromEnvironment()), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Open, ErrorKinds,
    testing::Values(
        TOpenFailureCase{"MissingFile", [](const TTempDir& dir) { return (dir / "missing.fdb").string(); },
                         isc_io_error},
        TOpenFailureCase{"NotADatabase",
                         [](const TTempDir& dir) {
                             // Long enough to hold a header page, so what is read is refused.
                             std::ofstream(dir / "text.fdb") << std::string(16384, 'x');
                             // The temporary stream was destroyed at the end of its statement, so
                             // the text is on disk before the path is handed out.
                             return (dir / "text.fdb").string();
                         },
                         isc_bad_db_format}),
    [](const testing::TestParamInfo<TOpenFailureCase>& info) { return std::string(info.param.name); });

TEST(ErrorKinds, ALoginTheServerRefusesCarriesItsCode)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    const auto db = TTestDatabase::CreateOnServer(dir / "login.fdb");
    // The user name is the one the environment gives, or SYSDBA without one, so that the password
    // is what gets refused.
    const char* user = std::getenv("ISC_USER");
    EXPECT_EQ(OpenFailureCode(db.ConnectionName(),
                              {std::string("user_name=") + (user ? user : "SYSDBA"), "password=not-the-password"}),
              isc_login);
}

TEST(ErrorKinds, AClientLibraryThatCannotBeLoadedIsAnEngineFailureOfThisLayer)
{
    try {
        FbClient::LoadMasterFrom({"/nonexistent/libfbclient.so"});
        FAIL() << "a missing library loaded";
    } catch (const EIBError& error) {
        // No engine was reached, so there is no engine code to carry; the path in the message is
        // what tells the user which library failed.
        EXPECT_EQ(error.ErrorCode(), 0);
        EXPECT_NE(std::string(error.what()).find("/nonexistent/libfbclient.so"), std::string::npos) << error.what();
    }
}

// Each misuse names the component it came from, and is never taken for a
// failure of the database.
TEST(ErrorKinds, MisuseOfAComponentIsNoDatabaseError)
{
    TTempDir dir;
    const auto db = TTestDatabase::CreateEmbedded(dir / "misuse.fdb");
    db.ExecuteScript("CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL PRIMARY KEY);\nCOMMIT;\n");
    // Each component is declared after those it is built on, so destruction runs from the field
    // back to the database.
    TIBDatabase database(db.ConnectionName(), LoginParamsFromEnvironment());
    TIBTransaction transaction(database);
    TIBTable table(database, transaction, "PRODUTO");
    TIntegerField codigo(table, "CODIGO");

    // The order matters: the first three calls need components nobody has opened, the Edit entry
    // opens the table, and the StartTransaction and AddField entries then run with it open.
    const std::vector<std::pair<const char*, std::function<void()>>> misuses{
        {"TIBDatabase", [&] { database.Handle(); }},
        {"TIBTransaction", [&] { transaction.Handle(); }},
        {"TIBTable::Next", [&] { table.Next(); }},
        {"TIBTable::Edit", [&] {
             table.Open();
             table.Edit();
         }},
        {"TIBTransaction::StartTransaction", [&] { transaction.StartTransaction(); }},
        {"TIBTable::AddField", [&] { TIntegerField late(table, "CODIGO"); }},
        {"TIBDatabase", [&] {
             // A separate component, built and opened inside the call, so that a misuse raised by
             // either step is caught below.
             TIBDatabase other(db.ConnectionName(), {"role=NONE"});
             other.Open();
         }},
    };
    for (const auto& [origin, call] : misuses) {
        try {
            call();
            ADD_FAILURE() << origin << ": no error";
        } catch (const EIBError& error) {
            ADD_FAILURE() << origin << ": raised as a database error: " << error.what();
        } catch (const EComponentMisuse& error) {
            // Searching backwards from position 0 can match only at the start. The colon belongs
            // to the match: "TIBDatabase" would not accept a message beginning "TIBDatabase::Open:
            // ".
            EXPECT_EQ(std::string(error.what()).rfind(std::string(origin) + ": ", 0), 0u) << error.what();
        }
    }
}
}
