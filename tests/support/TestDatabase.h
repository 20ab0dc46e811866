#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The Firebird server the remote tests use, from the environment the test
// script sets: FB_TEST_SERVER (e.g. "localhost"), with ISC_USER and
// ISC_PASSWORD as the credentials. Empty when no server was provided.
std::optional<std::string> TestServer();

// Skips the test when no server was provided, or fails it under CI, where
// the server tests must run.
#define REQUIRE_TEST_SERVER()                                                                    \
    do {                                                                                         \
        if (!TestServer()) {                                                                     \
            if (std::getenv("CI"))                                                               \
                FAIL() << "FB_TEST_SERVER is not set: the server tests must run under CI";      \
            GTEST_SKIP() << "FB_TEST_SERVER not set; run through scripts/test";                  \
        }                                                                                        \
    } while (0)

// Names the two runs of a test whose parameter says whether its database
// is on the server (true) or embedded.
inline std::string EmbeddedOrServerName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "Server" : "Embedded";
}

using TRow = std::vector<std::optional<std::string>>;

// A throw-away database made through the client library, with helpers to
// load fixtures and to read rows back as text (NULL as no value, blobs as
// their contents). Every call attaches, works in one transaction, commits
// and detaches, so it sees only committed data.
//
// An embedded database starts as a copy of a template that the first test
// to need it made (in the build tree), as does a fixture loaded into it
// first thing: creating a database and loading a fixture cost the engine a
// quarter of what a typical test costs in CPU, copying a file next to
// nothing. The copy is the same database, under a file of its own.
class TTestDatabase
{
public:
    // A database file opened in-process by the embedded engine.
    static TTestDatabase CreateEmbedded(const std::filesystem::path& file);
    // The same, but created and reached through the test server.
    static TTestDatabase CreateOnServer(const std::filesystem::path& file);

    // What the settings file names to reach this database.
    const std::string& ConnectionName() const { return connectionName_; }

    // Statements ending in ";" (or the terminator set by SET TERM), all in
    // one transaction.
    void ExecuteScript(const std::string& script) const;
    // A script from tests/fixtures.
    void LoadFixture(const std::string& fileName) const;
    std::vector<TRow> Query(const std::string& sql) const;
    // The single value of a one-row, one-column query.
    std::optional<std::string> Scalar(const std::string& sql) const;
    // The page cache the engine gives the database, kept in its header.
    void SetPageBuffers(int pages) const;

private:
    explicit TTestDatabase(std::string connectionName) : connectionName_(std::move(connectionName)) {}
    static TTestDatabase Create(const std::string& connectionName);

    std::string connectionName_;
    // Embedded and nothing executed in it yet: a fixture is then loaded by
    // putting its template in its place.
    mutable std::filesystem::path templateCopy_;
};

// The statements of a script, split at the current terminator; SET TERM
// lines change it and are not statements themselves, nor is a terminator
// with nothing before it.
std::vector<std::string> SplitScript(const std::string& script);
