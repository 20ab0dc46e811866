#pragma once

#include "client/FbRef.h"
#include "client/PageCache.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TAttachAttempt;
class TIBTransaction;

// SQL dialect 3, the dialect of every database made since InterBase 6
// (quoted identifiers, exact numerics, DATE with no time).
constexpr unsigned short CurrentSqlDialect = 3;

// A connection to one Firebird database. There is no login prompt, no idle
// timer and no statement tracing: the user name and password come from
// Params, and the connection stays open until it is closed.
//
// The connection and its transactions and tables may be destroyed in any
// order (see TIBTransaction). Every member but CancelOperation and
// AttachingTo belongs to the thread that works the connection.
class TIBDatabase
{
public:
    // params: "key=value" entries; user_name and password go to the server.
    TIBDatabase(std::string databaseName, std::vector<std::string> params, unsigned short sqlDialect = CurrentSqlDialect);
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    const std::string& DatabaseName() const { return databaseName_; }
    // Changing the name of an open connection closes it first.
    void SetDatabaseName(const std::string& name);

    unsigned short SQLDialect() const { return sqlDialect_; }

    // The attach can be abandoned from another thread (CancelOperation).
    void Open();
    // Ends the registered transactions (commit) before detaching.
    void Close();
    bool Connected() const { return static_cast<bool>(attachment_); }
    // Asks the server whether the open connection still holds. One found
    // lost is dropped: its transactions end without a commit, as the server
    // has rolled their work back, their tables lose every row they held, and
    // the next Open() connects afresh. True when it was dropped.
    bool DropIfLost();

    // The client's attachment, owned here: valid until the connection closes
    // or is dropped. Raises EComponentMisuse when it is not open.
    Firebird::IAttachment* Handle() const;
    // The engine's page cache for the open connection's database: asked the
    // first time (one request), then kept for as long as the connection.
    const TPageCache& PageCache();

    // From any thread, while another thread works on the connection: an
    // attach under way is abandoned (Open raises EIBError::Cancelled() and
    // the late attachment, if any, is closed); an operation running on the
    // attachment, a statement waiting for a locked row included, fails
    // with the engine's cancellation. With nothing running it does nothing.
    void CancelOperation();
    // From any thread, when the database does not answer a cancel (a frozen
    // link, a stopped server): the connection is cut from this side at once.
    // The running call fails, the server undoes the transaction's work, and
    // the next DropIfLost() drops the connection. An attach under way is
    // abandoned as by CancelOperation.
    void AbandonConnection();
    // The thread that works the connection, between two calls: a cancel
    // that reached the engine too late for the call it was aimed at is
    // forgotten, so it cannot fail the next call.
    void ClearPendingCancel();
    // From any thread: the name being attached to, empty when no attach is
    // under way.
    std::string AttachingTo() const;

    // The connection's default transaction registers itself here so that
    // closing the connection ends it first.
    void AddTransaction(TIBTransaction& transaction);
    void RemoveTransaction(TIBTransaction& transaction);

private:
    FbRef<Firebird::IAttachment> TakeAttachment();
    // Abandons an attach under way, or cancels on the attachment with the
    // client's option (raise, abort).
    void Cancel(int option);

    std::string databaseName_;
    std::vector<std::string> params_;
    unsigned short sqlDialect_;
    FbRef<Firebird::IAttachment> attachment_;
    std::optional<TPageCache> pageCache_;
    std::vector<TIBTransaction*> transactions_;
    // Guards attachment_ and attempt_ against CancelOperation; the owning
    // thread reads them without it, as only it changes them.
    mutable std::mutex cancelGuard_;
    std::shared_ptr<TAttachAttempt> attempt_;
};

// How long an attach waits for a server that does not answer before it
// fails. An abandoned attach keeps waiting in the background that long.
constexpr int ConnectTimeoutSeconds = 30;

// The database parameter block for "key=value" params (user_name, password),
// the SQL dialect and the connect timeout.
FbRef<Firebird::IXpbBuilder> ConnectionParameterBlock(const std::vector<std::string>& params,
                                                      unsigned short sqlDialect);
// The same block as the bytes an attach takes.
std::vector<std::byte> ConnectionParameterBytes(const std::vector<std::string>& params, unsigned short sqlDialect);

// True while an attach that was abandoned still waits for its server, or
// detaches what it attached too late. The client library's own exit handling
// waits for the one and races the other, so a process that has finished its
// work should leave without it (see LeaveProcess).
bool AbandonedAttachesPending();

// Whether the client library reaches a database of this name through a
// server ("host:path", "host/port:path", "[IPv6]:path", "\\host\path",
// "inet://..." and the other protocols' forms), never the engine in the
// process. A drive letter ("C:\dados\loja.fdb") names no host.
bool NamesAServer(const std::string& databaseName);

// The connection parameters from the environment: user_name from ISC_USER
// (default SYSDBA) and password from ISC_PASSWORD, left out when unset.
std::vector<std::string> LoginParamsFromEnvironment();
