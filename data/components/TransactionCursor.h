#pragma once

class TIBTransaction;

// Something that holds a cursor open on a transaction: a query. The
// transaction knows each one, so that no cursor outlives it silently:
// - Commit and Rollback refuse, with EComponentMisuse, while a cursor is
//   open: ending a transaction under a cursor is a mistake in the caller's
//   order, and the rows not yet read would be lost without a word;
// - the ends nobody can refuse (destruction, a lost or closing connection)
//   close the cursors first;
// - a holder whose transaction or connection is gone raises
//   EComponentMisuse when used again, and is safe to destroy.
// CommitRetaining keeps the cursors open, as the engine does.
class TTransactionCursor
{
public:
    TTransactionCursor(const TTransactionCursor&) = delete;
    TTransactionCursor& operator=(const TTransactionCursor&) = delete;

protected:
    explicit TTransactionCursor(TIBTransaction& transaction);
    ~TTransactionCursor();

    // Raises EComponentMisuse once the transaction or its connection is gone.
    TIBTransaction& Transaction(const char* origin) const;

private:
    friend class TIBTransaction;

    virtual bool CursorOpen() const = 0;
    // Closes the cursor and drops the statement prepared on the connection.
    virtual void Release() noexcept = 0;
    // The transaction, or its connection, is going: released for good.
    void TransactionGone() noexcept;

    TIBTransaction* transaction_;
};
