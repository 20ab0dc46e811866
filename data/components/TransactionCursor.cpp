/*
 * Keeps a cursor's holder registered with its transaction from construction to destruction, unless
 * the transaction goes first and cuts the link.
 */
#include "components/TransactionCursor.h"

#include "client/IBError.h"
#include "components/IBTransaction.h"

TTransactionCursor::TTransactionCursor(TIBTransaction& transaction) : transaction_(&transaction)
{
    transaction_->AddCursor(*this);
}

TTransactionCursor::~TTransactionCursor()
{
    if (transaction_)
        transaction_->RemoveCursor(*this);
}

TIBTransaction& TTransactionCursor::Transaction(const char* origin) const
{
    if (!transaction_)
        throw EComponentMisuse(origin, "the query's transaction or database is gone");
    return *transaction_;
}

void TTransactionCursor::TransactionGone() noexcept
{
    Release();
    // From here on the destructor skips RemoveCursor and Transaction raises.
    transaction_ = nullptr;
}
