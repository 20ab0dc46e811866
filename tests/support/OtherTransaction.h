#pragma once

#include "client/FbHandle.h"
#include "components/IBDatabase.h"

#include <string>
#include <vector>

// Another user's transaction, on an attachment of its own, with statements
// run in it and not yet committed: the rows it changed stay locked, and the
// record versions its snapshot may still read are kept, until it ends. It is
// rolled back when destroyed while running.
class TOtherTransaction
{
public:
    explicit TOtherTransaction(const std::string& databaseName, const std::vector<std::string>& statements = {})
        : database_(databaseName, LoginParamsFromEnvironment())
    {
        database_.Open();
        FbStatus status;
        transaction_.Reset(database_.Handle()->startTransaction(&status, 0, nullptr));
        for (const std::string& sql : statements)
            database_.Handle()->execute(&status, transaction_.get(), 0, sql.c_str(), CurrentSqlDialect, nullptr, nullptr,
                                        nullptr, nullptr);
    }
    ~TOtherTransaction()
    {
        try {
            if (transaction_)
                End(false);
        } catch (...) {
            // The attachment going ends the transaction all the same.
        }
    }
    TOtherTransaction(const TOtherTransaction&) = delete;
    TOtherTransaction& operator=(const TOtherTransaction&) = delete;

    void End(bool commit)
    {
        FbStatus status;
        if (commit)
            transaction_->commit(&status);
        else
            transaction_->rollback(&status);
        transaction_.Forget();
    }

private:
    TIBDatabase database_;
    FbRef<Firebird::ITransaction> transaction_;
};
