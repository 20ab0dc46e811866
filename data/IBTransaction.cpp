/*
 * Holds one transaction on a database and keeps the tables that read through it in step. Tables
 * and the transaction register themselves, so that ending the transaction closes its tables first,
 * and closing the database can end the transaction. Commit and rollback drop the handle, while
 * CommitRetaining() keeps it and leaves the tables open.
 */
#include "IBTransaction.h"

#include "IBDatabase.h"
#include "IBTable.h"

#include <algorithm>

TIBTransaction::TIBTransaction(TIBDatabase& defaultDatabase) : database_(defaultDatabase)
{
    database_.AddTransaction(*this);
}

TIBTransaction::~TIBTransaction()
{
    // Leaves the database's list first, so the database keeps no pointer to a dying object. The
    // commit below still needs the connection.
    database_.RemoveTransaction(*this);
    if (!InTransaction())
        return;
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

void TIBTransaction::StartTransaction()
{
    if (InTransaction())
        throw EIBError("Transaction is active", 0);
    FbStatus status;
    transaction_.Reset(database_.Handle()->startTransaction(&status, 0, nullptr));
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
    // Closing a table discards an edit that was not posted, so callers must Post() before
    // committing if they want it saved.
    CloseTables();
    FbStatus status;
    Handle()->commit(&status);
    // Reached only on success, when the commit has released the handle. After a failure the
    // transaction still counts as active and can be rolled back, as the destructor does, but its
    // tables are already closed.
    transaction_.Forget();
}

void TIBTransaction::Rollback()
{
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
    FbStatus status;
    Handle()->commitRetaining(&status);
}

Firebird::ITransaction* TIBTransaction::Handle() const
{
    if (!transaction_)
        throw EIBError("Transaction not active", 0);
    return transaction_.get();
}

void TIBTransaction::EndForDisconnect()
{
    // Tables are closed even when no transaction is active. A failed commit is passed on to the
    // caller.
    CloseTables();
    if (InTransaction())
        Commit();
}

void TIBTransaction::EndForLostConnection()
{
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

void TIBTransaction::CloseTables()
{
    // Close() leaves the registrations alone, so tables_ does not change during the loop and the
    // tables can be opened again later.
    for (TIBTable* table : tables_)
        table->Close();
}
