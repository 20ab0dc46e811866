// The program without a usable Firebird client library. Nothing in this
// test program loads the library: FBCLIENT names a file that cannot serve
// as one for every test, and the database the settings file names is made
// by isql-fb in a process of its own.

#include "BuildPaths.h"
#include "EnvironmentVariable.h"
#include "client/FbClient.h"
#include "client/IBError.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class NoClientLibrary : public testing::Test
{
protected:
    // A real database with PRODUTO, made outside this process.
    std::string MakeDatabaseElsewhere(const std::string& fileName)
    {
        const std::string name = (dir / fileName).string();
        QProcess isql;
        // As the same user the window logs in as, so it may read the table.
        const char* user = std::getenv("ISC_USER");
        isql.start("isql-fb", {"-q", "-bail", "-user", user && *user ? user : "SYSDBA"});
        if (!isql.waitForStarted()) {
            ADD_FAILURE() << "isql-fb (package firebird3.0-utils) could not be started";
            return name;
        }
        const std::string script = "CREATE DATABASE '" + name + "';\n" + MinimalProdutoWithOneProduct(9) + "COMMIT;\n";
        isql.write(script.c_str());
        isql.closeWriteChannel();
        isql.waitForFinished(-1);
        EXPECT_EQ(isql.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
        EXPECT_TRUE(fs::is_regular_file(name));
        return name;
    }

    TTempDir dir;
    TCurrentDirectory cwd{dir.Path()};
    std::optional<TEnvironmentVariable> clientLibrary{std::in_place, "FBCLIENT",
                                                      (dir / "libfbclient-missing.so").string()};
};

TEST_F(NoClientLibrary, TheWindowIsBuiltAndShown)
{
    TShellUnderTest shell;
    shell.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));

    EXPECT_TRUE(shell.form->isVisible());
    EXPECT_TRUE(shell.form->Button1->isEnabled());
    EXPECT_TRUE(shell.Shown().empty());
    EXPECT_FALSE(shell.form->IBDatabase1.Connected());
    // Nothing could have used the library: it is not there.
    EXPECT_THROW(FbClient::Master(), EIBError);
}

struct LibraryCase
{
    const char* name;
    std::function<std::string(const TTempDir&)> library; // the value of FBCLIENT
};

TEST_F(NoClientLibrary, APressNamingAGoodDatabaseReportsItAsInvalidAndEnds)
{
    const std::string database = MakeDatabaseElsewhere("good.fdb");
    WriteFile(dir / "tovarind.txt", database + "\r\n");
    const LibraryCase cases[] = {
        {"missing file", [](const TTempDir& d) { return (d / "libfbclient-missing.so").string(); }},
        {"not a library", [](const TTempDir& d) {
             WriteFile(d / "libfbclient.so", "not a shared object\n");
             return (d / "libfbclient.so").string();
         }},
        {"a library without the client's entry point", [](const TTempDir&) { return std::string("libm.so.6"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clientLibrary.reset();
        clientLibrary.emplace("FBCLIENT", c.library(dir));
        TShellUnderTest shell;
        shell.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.form.get()));

        shell.PressOk();

        ExpectEndedOnAnInvalidFile(shell, database);
    }
}

TEST_F(NoClientLibrary, AnEmptyFirstLineShowsTheLibraryFailureInTheErrorBoxAndGoesOn)
{
    WriteFile(dir / "tovarind.txt", "\n");
    TShellUnderTest shell;

    shell.PressOk();

    const auto* box = OnlyBox(shell, TBoxKind::Error);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->text.startsWith("O arquivo"));
    EXPECT_TRUE(box->text.contains(QString::fromStdString((dir / "libfbclient-missing.so").string())))
        << "the box does not say which library was tried: " << box->text.toStdString();
    EXPECT_FALSE(shell.application.Terminated());
    EXPECT_FALSE(shell.form->IBDatabase1.Connected());
}

// A library that is not the client's is closed again and the next name
// tried; the failure names every name tried, and nothing stays loaded.
TEST_F(NoClientLibrary, EveryCandidateIsTriedAndThoseThatDoNotServeAreClosed)
{
    const std::string withoutMaster = LibraryWithoutMaster();
    const std::string withoutEntry = "libanl.so.1"; // a C library part nothing here loads
    const std::string missing = (dir / "libfbclient-missing.so").string();
    const auto loaded = [](const std::string& name) {
        void* module = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (module)
            dlclose(module);
        return module != nullptr;
    };
    ASSERT_FALSE(loaded(withoutMaster));
    ASSERT_FALSE(loaded(withoutEntry));

    try {
        FbClient::LoadMasterFrom({withoutMaster, withoutEntry, missing});
        FAIL() << "a master interface from libraries that have none";
    } catch (const EIBError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "client library error: cannot load the Firebird client library (tried " + withoutMaster +
                      " (no master interface), " + withoutEntry + " (no fb_get_master_interface), " + missing + ")");
    }
    EXPECT_FALSE(loaded(withoutMaster)) << "left loaded";
    EXPECT_FALSE(loaded(withoutEntry)) << "left loaded";
}
}
