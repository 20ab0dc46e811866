#include "TestDatabase.h"

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "components/IBDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <utility>

namespace
{
using namespace Firebird;

// One attachment and one transaction, committed by Commit() and otherwise
// rolled back when the session goes.
class TSession
{
public:
    explicit TSession(const std::string& name) : database(name, LoginParamsFromEnvironment())
    {
        database.Open();
        FbStatus status;
        transaction.Reset(database.Handle()->startTransaction(&status, 0, nullptr));
    }
    ~TSession()
    {
        if (!transaction)
            return;
        try {
            FbStatus status;
            transaction->rollback(&status);
            transaction.Forget();
        } catch (...) {
        }
    }
    void Commit()
    {
        FbStatus status;
        transaction->commit(&status);
        transaction.Forget();
    }
    IAttachment& Attachment() const { return *database.Handle(); }

    TIBDatabase database;
    FbRef<ITransaction> transaction;
};

std::string ReadFixture(const std::string& fileName)
{
    std::ifstream in(std::filesystem::path(TEST_FIXTURE_DIR) / fileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + fileName);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

constexpr int PageSize = 8192;
// The engine's cache for a test database, kept in its header: 2 MB, for
// databases of a few MB at most. The default 16 MB was allocated and zeroed
// afresh each time a test opened the database again (a test does a dozen
// times or more), about a sixth of what a test cost in CPU.
constexpr int PageBuffers = 256;

// Held while the templates are looked for and made, by every test process.
class TTemplateLock
{
public:
    explicit TTemplateLock(const std::filesystem::path& dir)
    {
        std::filesystem::create_directories(dir);
        fd_ = ::open((dir / "templates.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock the database templates in " + dir.string());
    }
    ~TTemplateLock() { ::close(fd_); }
    TTemplateLock(const TTemplateLock&) = delete;
    TTemplateLock& operator=(const TTemplateLock&) = delete;

private:
    int fd_ = -1;
};

// The template of an empty database (no fixture) or of one holding a
// fixture, made by `make` at the path given the first time it is asked for.
// Its name carries a hash of the fixture, so a changed fixture gets a new one.
std::filesystem::path Template(const std::string& fixture, const std::function<void(const std::string&)>& make)
{
    const std::filesystem::path dir = TEST_TEMPLATE_DIR;
    // The settings a database is created with are part of what it is, and so
    // is its owner: a fixture loaded by another user may lack the rights. So
    // is the engine that made it: another version writes another on-disk
    // structure, which an older one cannot open.
    const char* user = std::getenv("ISC_USER");
    const unsigned clientVersion = FbClient::Master().getUtilInterface()->getClientVersion();
    const std::string content = std::to_string(PageSize) + " " + std::to_string(PageBuffers) + " " +
                                (user ? user : "") + " " + std::to_string(clientVersion) + "\n" +
                                (fixture.empty() ? std::string() : ReadFixture(fixture));
    const std::filesystem::path file =
        dir / ((fixture.empty() ? "empty" : fixture) + "-" + std::to_string(std::hash<std::string>{}(content)) + ".fdb");
    TTemplateLock lock(dir);
    if (!std::filesystem::exists(file)) {
        const std::filesystem::path made = file.string() + "." + std::to_string(::getpid());
        std::filesystem::remove(made);
        make(made.string());
        std::filesystem::rename(made, file);
    }
    return file;
}

enum class TConnect { Create, Attach };

// Creates or attaches with the login from the environment and these
// settings of the parameter block, then detaches.
void ConnectOnce(const std::string& connectionName, TConnect how,
                 std::initializer_list<std::pair<unsigned char, int>> settings)
{
    FbStatus status;
    auto dpb = ConnectionParameterBlock(LoginParamsFromEnvironment(), CurrentSqlDialect);
    for (const auto& [tag, value] : settings)
        dpb->insertInt(&status, tag, value);
    FbRef<IProvider> provider(FbClient::Master().getDispatcher());
    const auto length = dpb->getBufferLength(&status);
    const auto* bytes = dpb->getBuffer(&status);
    FbRef<IAttachment> attachment(how == TConnect::Create
                                      ? provider->createDatabase(&status, connectionName.c_str(), length, bytes)
                                      : provider->attachDatabase(&status, connectionName.c_str(), length, bytes));
    attachment->detach(&status);
    attachment.Forget();
}

std::string ReadBlob(IAttachment& attachment, ITransaction& transaction, std::string_view id)
{
    FbStatus status;
    ISC_QUAD quad;
    std::memcpy(&quad, id.data(), sizeof quad);
    FbRef<IBlob> blob(attachment.openBlob(&status, &transaction, &quad, 0, nullptr));
    std::string content;
    char buffer[4096];
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&status, sizeof buffer, buffer, &got);
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        content.append(buffer, got);
    }
    blob->close(&status);
    blob.Forget();
    return content;
}
}

std::optional<std::string> TestServer()
{
    const char* server = std::getenv("FB_TEST_SERVER");
    if (!server || !*server)
        return std::nullopt;
    return std::string(server);
}

TTestDatabase TTestDatabase::CreateEmbedded(const std::filesystem::path& file)
{
    const auto empty = Template("", [](const std::string& made) { Create(made); });
    std::filesystem::copy_file(empty, file);
    TTestDatabase database(file.string());
    database.templateCopy_ = file;
    return database;
}

TTestDatabase TTestDatabase::CreateOnServer(const std::filesystem::path& file)
{
    return Create(TestServer().value_or("localhost") + ":" + file.string());
}

TTestDatabase TTestDatabase::Create(const std::string& connectionName)
{
    ConnectOnce(connectionName, TConnect::Create, {{isc_dpb_page_size, PageSize}, {isc_dpb_set_page_buffers, PageBuffers}});
    return TTestDatabase(connectionName);
}

std::vector<std::string> SplitScript(const std::string& script)
{
    std::vector<std::string> statements;
    std::string terminator = ";";
    std::string current;
    std::istringstream lines(script);
    std::string line;
    const auto isBlank = [](const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; };
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (isBlank(current) && (first == "SET" || first == "set") && (second == "TERM" || second == "term")) {
            // "SET TERM ^ ;" or "SET TERM ^;": the new terminator, then the old one.
            std::string rest;
            std::getline(words, rest);
            rest = rest.substr(0, rest.rfind(terminator));
            rest.erase(0, rest.find_first_not_of(" \t"));
            rest.erase(rest.find_last_not_of(" \t\r") + 1);
            terminator = rest;
            current.clear();
            continue;
        }
        if (isBlank(current) && first.starts_with("--"))
            continue;
        current += line + "\n";
        const auto end = current.find_last_not_of(" \t\r\n");
        if (end != std::string::npos && end + 1 >= terminator.size() &&
            current.compare(end + 1 - terminator.size(), terminator.size(), terminator) == 0) {
            // A terminator with nothing before it (a stray ";" line) ends no statement.
            std::string statement = current.substr(0, end + 1 - terminator.size());
            if (!isBlank(statement))
                statements.push_back(std::move(statement));
            current.clear();
        }
    }
    if (!isBlank(current))
        statements.push_back(current);
    return statements;
}

void TTestDatabase::ExecuteScript(const std::string& script) const
{
    templateCopy_.clear();
    TSession session(connectionName_);
    FbStatus status;
    for (const auto& statement : SplitScript(script)) {
        const std::string upper = statement.substr(statement.find_first_not_of(" \t\r\n"), 6);
        if (upper == "COMMIT" || upper == "commit") {
            session.transaction->commitRetaining(&status);
            continue;
        }
        session.Attachment().execute(&status, session.transaction.get(), 0, statement.c_str(), CurrentSqlDialect, nullptr, nullptr,
                                    nullptr, nullptr);
    }
    session.Commit();
}

void TTestDatabase::SetPageBuffers(int pages) const
{
    templateCopy_.clear();
    ConnectOnce(connectionName_, TConnect::Attach, {{isc_dpb_set_page_buffers, pages}});
}

void TTestDatabase::LoadFixture(const std::string& fileName) const
{
    if (templateCopy_.empty()) {
        ExecuteScript(ReadFixture(fileName));
        return;
    }
    const auto loaded = Template(fileName, [&fileName](const std::string& made) {
        Create(made).ExecuteScript(ReadFixture(fileName));
    });
    // Copied beside the database, then renamed over it: whoever might still
    // have the old file open keeps it whole.
    const std::filesystem::path copy = templateCopy_.string() + ".loading";
    std::filesystem::copy_file(loaded, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(copy, templateCopy_);
    templateCopy_.clear();
}

std::vector<TRow> TTestDatabase::Query(const std::string& sql) const
{
    TSession session(connectionName_);
    FbStatus status;
    FbRef<IStatement> statement(session.Attachment().prepare(&status, session.transaction.get(), 0, sql.c_str(), CurrentSqlDialect,
                                                            IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<IMessageMetadata> declared(statement->getOutputMetadata(&status));
    const unsigned count = declared->getCount(&status);
    std::vector<TValueKind> kinds;
    std::vector<bool> blobs;
    for (unsigned i = 0; i < count; ++i) {
        const bool blob = (declared->getType(&status, i) & ~1u) == SQL_BLOB;
        blobs.push_back(blob);
        kinds.push_back(blob ? TValueKind::Raw : TValueKind::Text);
    }
    TFbMessage output(CoerceMetadata(*declared, kinds, std::vector<unsigned>(count, 64)));
    FbRef<IResultSet> cursor(statement->openCursor(&status, session.transaction.get(), nullptr, nullptr,
                                                   output.Metadata(), 0));
    std::vector<TRow> rows;
    while (cursor->fetchNext(&status, output.Buffer()) == IStatus::RESULT_OK) {
        TRow row;
        for (unsigned i = 0; i < count; ++i) {
            if (output.IsNull(i))
                row.emplace_back(std::nullopt);
            else if (blobs[i])
                row.emplace_back(ReadBlob(session.Attachment(), *session.transaction, output.Bytes(i)));
            else
                row.emplace_back(std::string(output.Text(i)));
        }
        rows.push_back(std::move(row));
    }
    cursor->close(&status);
    cursor.Forget();
    return rows;
}

std::optional<std::string> TTestDatabase::Scalar(const std::string& sql) const
{
    const auto rows = Query(sql);
    if (rows.size() != 1 || rows.front().size() != 1)
        throw std::runtime_error("expected one value from: " + sql);
    return rows.front().front();
}
