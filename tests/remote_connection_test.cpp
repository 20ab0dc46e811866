/*
 * Presses Ok with a settings file whose first line has the form server:path, and checks what the
 * window does when the server lets it in and when it does not. Each test writes tovarind.txt and
 * makes that folder current before the press, because the press looks for the file there. The
 * outcome is then read from the window's boxes and, where a database exists, through the test's
 * own connection to it.
 */
#include "EnvironmentVariable.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// A database the loopback server holds, with one product to give a code.
TTestDatabase ServerProductDatabase(const TTempDir& dir)
{
    auto db = TTestDatabase::CreateOnServer(dir / "remote.fdb");
    // CODIGO 31 becomes 7, then 31 padded to eleven digits, then the check digit: 7 + 3 + 3*1 =
    // 13, which needs 7 to reach 20, so 7000000000317.
    db.ExecuteScript(MinimalProdutoWithOneProduct(31));
    return db;
}

TEST(RemoteConnection, AServerNameOnTheFirstLineConnectsThroughTheServer)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    auto db = ServerProductDatabase(dir);
    // Without the server prefix the press could open the file locally and the test would prove
    // nothing about the network.
    ASSERT_EQ(db.ConnectionName(), *TestServer() + ":" + (dir / "remote.fdb").string());
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\r\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    shell.PressOk();

    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_TRUE(shell.form->IBDatabase1.Connected());
    EXPECT_TRUE(shell.form->IBTransaction1.InTransaction());
    EXPECT_FALSE(shell.application.Terminated());
    // The window's attachment is a network one, made as the configured user.
    const char* user = std::getenv("ISC_USER");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                        "AND MON$SYSTEM_FLAG = 0 AND MON$REMOTE_PROTOCOL STARTING WITH 'TCP' "
                        "AND MON$USER = UPPER('" + std::string(user) + "')"),
              "1");
    shell.DestroyWindow();
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), "7000000000317");
}

struct RefusedCase
{
    const char* name;
    std::optional<std::string> user;     // nullopt: as the test server expects
    // Tells "leave the password alone" from "remove it", which an empty optional could not do by
    // itself.
    bool changePassword;
    std::optional<std::string> password; // with changePassword: the value, nullopt to leave it out
};

TEST(RemoteConnection, ALoginTheServerRefusesIsReportedAsAnInvalidFile)
{
    REQUIRE_TEST_SERVER();
    const RefusedCase cases[] = {
        {"wrong password", std::nullopt, true, "not-the-password"},
        {"no password", std::nullopt, true, std::nullopt},
        {"unknown user", "NO_SUCH_USER_FOR_BARRAS", false, std::nullopt},
    };
    TTempDir dir;
    auto db = ServerProductDatabase(dir);
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\n");
    TCurrentDirectory cwd(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both overrides last for one case, and being declared before the shell they outlive it.
        std::optional<TEnvironmentVariable> user, password;
        if (c.user)
            user.emplace("ISC_USER", *c.user);
        if (c.changePassword)
            password.emplace("ISC_PASSWORD", c.password);
        TShellUnderTest shell;

        shell.PressOk();

        ExpectEndedOnAnInvalidFile(shell, db.ConnectionName());
    }
    // None of the refused logins touched the row.
    EXPECT_EQ(db.Scalar("SELECT CODIGOBARRA FROM PRODUTO"), Placeholder);
}

TEST(RemoteConnection, AFileTheServerDoesNotHaveIsReportedAsAnInvalidFile)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    const std::string name = *TestServer() + ":" + (dir / "absent.fdb").string();
    WriteFile(dir / "tovarind.txt", name + "\n");
    TCurrentDirectory cwd(dir.Path());
    TShellUnderTest shell;

    shell.PressOk();

    ExpectEndedOnAnInvalidFile(shell, name);
}
}
