#include "components/IBTransaction.h"

#include "client/FbClient.h"
#include "client/FbHandle.h"
#include "components/IBDatabase.h"
#include "components/IBTable.h"
#include "components/TransactionCursor.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

TIBTransaction::TIBTransaction(TIBDatabase& defaultDatabase) : database_(&defaultDatabase)
{
    database_->AddTransaction(*this);
}

TIBTransaction::~TIBTransaction()
{
    EndQuietly();
    ForgetCursors();
    for (TIBTable* table : std::exchange(tables_, {}))
        table->TransactionGone();
    if (database_)
        database_->RemoveTransaction(*this);
}

void TIBTransaction::EndQuietly() noexcept
{
    if (!InTransaction())
        return;
    ReleaseCursors();
    // Rows still queued by a table are sent first; should one be refused,
    // the rows before it are written and the commit below keeps them, as it
    // would had each row been written when the cursor left it.
    WritePendingRowsQuietly();
    try {
        Commit();
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
            // Nothing is left to tell anybody about: the window is gone.
        }
    }
}

void TIBTransaction::DatabaseGone()
{
    EndQuietly();
    ForgetCursors();
    for (TIBTable* table : tables_)
        table->DatabaseGone();
    database_ = nullptr;
}

TIBDatabase& TIBTransaction::DefaultDatabase() const
{
    if (!database_)
        throw EComponentMisuse("TIBTransaction", "the transaction's database is gone");
    return *database_;
}

void TIBTransaction::StartTransaction()
{
    if (InTransaction())
        throw EComponentMisuse("TIBTransaction::StartTransaction", "Transaction is active");
    FbStatus status;
    if (!readOnly_) {
        transaction_.Reset(DefaultDatabase().Handle()->startTransaction(&status, 0, nullptr));
        return;
    }
    FbRef<Firebird::IXpbBuilder> tpb(
        FbClient::Master().getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::TPB, nullptr, 0));
    for (const unsigned char tag : {isc_tpb_concurrency, isc_tpb_read, isc_tpb_wait})
        tpb->insertTag(&status, tag);
    transaction_.Reset(DefaultDatabase().Handle()->startTransaction(&status, tpb->getBufferLength(&status),
                                                                    tpb->getBuffer(&status)));
}

void TIBTransaction::SetActive(bool active)
{
    if (active && !InTransaction())
        StartTransaction();
    else if (!active && InTransaction())
        Commit();
}

void TIBTransaction::Commit()
{
    RequireNoOpenCursor("TIBTransaction::Commit");
    CloseTables();
    FbStatus status;
    Handle()->commit(&status);
    transaction_.Forget();
}

void TIBTransaction::Rollback()
{
    RequireNoOpenCursor("TIBTransaction::Rollback");
    // What is written is undone by the rollback anyway; a refused row's edit
    // goes with the table.
    WritePendingRowsQuietly();
    CloseTables();
    FbStatus status;
    try {
        Handle()->rollback(&status);
        transaction_.Forget();
    } catch (...) {
        // A failed rollback leaves nothing to retry; the server undoes the
        // work when the handle goes.
        transaction_.Reset();
        throw;
    }
}

void TIBTransaction::CommitRetaining()
{
    for (TIBTable* table : tables_)
        table->WritePendingRows();
    FbStatus status;
    Handle()->commitRetaining(&status);
}

Firebird::ITransaction* TIBTransaction::Handle() const
{
    if (!transaction_)
        throw EComponentMisuse("TIBTransaction", "Transaction not active");
    return transaction_.get();
}

void TIBTransaction::EndForDisconnect()
{
    ReleaseCursors();
    CloseTables();
    if (InTransaction())
        Commit();
}

void TIBTransaction::EndForLostConnection()
{
    // Rows still queued are lost with the transaction; trying to send them
    // fails at once and empties the queues.
    ReleaseCursors();
    WritePendingRowsQuietly();
    CloseTables();
    if (!InTransaction())
        return;
    try {
        Rollback();
    } catch (const EIBError&) {
        // Expected on a lost connection; the handle is gone all the same.
    }
}

void TIBTransaction::AddTable(TIBTable& table)
{
    tables_.push_back(&table);
}

void TIBTransaction::RemoveTable(TIBTable& table)
{
    std::erase(tables_, &table);
}

void TIBTransaction::AddCursor(TTransactionCursor& cursor)
{
    cursors_.push_back(&cursor);
}

void TIBTransaction::RemoveCursor(TTransactionCursor& cursor)
{
    std::erase(cursors_, &cursor);
}

void TIBTransaction::RequireNoOpenCursor(const char* origin) const
{
    for (const TTransactionCursor* cursor : cursors_) {
        if (cursor->CursorOpen())
            throw EComponentMisuse(origin, "a query's cursor is still open on the transaction");
    }
}

void TIBTransaction::ReleaseCursors() noexcept
{
    for (TTransactionCursor* cursor : cursors_)
        cursor->Release();
}

void TIBTransaction::ForgetCursors() noexcept
{
    for (TTransactionCursor* cursor : std::exchange(cursors_, {}))
        cursor->TransactionGone();
}

void TIBTransaction::WritePendingRowsQuietly()
{
    for (TIBTable* table : tables_) {
        try {
            table->WritePendingRows();
        } catch (...) {
        }
    }
}

void TIBTransaction::CloseTables()
{
    for (TIBTable* table : tables_)
        table->Close();
}
