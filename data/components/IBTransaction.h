#pragma once

#include "client/FbRef.h"

#include <vector>

class TIBDatabase;
class TIBTable;
class TTransactionCursor;

// One transaction on its default database, started with an empty
// parameter block so the server's defaults decide isolation, lock
// resolution and access mode; or, when made read-only, as a snapshot that
// cannot write at all. Its end action is commit: a transaction still
// running when the connection closes or the component is destroyed is
// committed (and rolled back, silently, if that commit fails).
//
// The components may be destroyed in any order: a connection destroyed
// first ends its transactions and tells them it is gone; a transaction
// destroyed first ends and tells its tables. A component left without its
// connection or transaction stays safe to destroy but cannot be used again.
class TIBTransaction
{
public:
    explicit TIBTransaction(TIBDatabase& defaultDatabase);
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    // Raises EComponentMisuse once the connection is gone.
    TIBDatabase& DefaultDatabase() const;

    bool InTransaction() const { return static_cast<bool>(transaction_); }
    // From the next start on: a read-only snapshot (concurrency, read,
    // wait), where the server refuses any write; or the server's defaults.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void StartTransaction();
    // True starts the transaction unless it is running; false commits it
    // when it is.
    void SetActive(bool active);
    // Commit and rollback close the tables working in the transaction first;
    // they refuse, with EComponentMisuse, while a query's cursor is open
    // (see TTransactionCursor).
    void Commit();
    void Rollback();
    // Makes the work durable and goes on in the same context; open
    // cursors stay open.
    void CommitRetaining();

    // The client's transaction, owned here: valid until the transaction
    // ends. Raises EComponentMisuse when it is not running.
    Firebird::ITransaction* Handle() const;

    // Called by the connection before it detaches.
    void EndForDisconnect();
    // Called by the connection being destroyed: ends as the destructor
    // does and lets go of it.
    void DatabaseGone();
    // Called by the connection when it is found lost: the tables are closed
    // and the transaction ends without a commit.
    void EndForLostConnection();

    void AddTable(TIBTable& table);
    void RemoveTable(TIBTable& table);
    void AddCursor(TTransactionCursor& cursor);
    void RemoveCursor(TTransactionCursor& cursor);

private:
    // Sends the rows the tables still queue; a refused one stops its table's
    // queue and raises nothing.
    void WritePendingRowsQuietly();
    void CloseTables();
    void RequireNoOpenCursor(const char* origin) const;
    // For the ends nobody can refuse.
    void ReleaseCursors() noexcept;
    void ForgetCursors() noexcept;
    // Commits, or rolls back when that fails; never raises.
    void EndQuietly() noexcept;

    TIBDatabase* database_;
    FbRef<Firebird::ITransaction> transaction_;
    std::vector<TIBTable*> tables_;
    std::vector<TTransactionCursor*> cursors_;
    bool readOnly_ = false;
};
