#pragma once

#include "FbHandle.h"
#include "IBDatabase.h"

#include <string>

// Another user's transaction with one product's row changed and not yet
// committed, as a till holding the product open would have it: a write of
// that row waits until the other user ends.
class TOtherUser
{
public:
    TOtherUser(const std::string& databaseName, int codigo, const std::string& barcode)
        : database_(databaseName, LoginParamsFromEnvironment())
    {
        database_.Open();
        FbStatus status;
        transaction_.Reset(database_.Handle()->startTransaction(&status, 0, nullptr));
        const std::string sql = "UPDATE PRODUTO SET CODIGOBARRA = '" + barcode +
                                "', NOME = 'alterado' WHERE CODIGO = " + std::to_string(codigo);
        database_.Handle()->execute(&status, transaction_.get(), 0, sql.c_str(), CurrentSqlDialect, nullptr, nullptr,
                                    nullptr, nullptr);
    }
    ~TOtherUser()
    {
        if (transaction_)
            End(false);
    }
    TOtherUser(const TOtherUser&) = delete;
    TOtherUser& operator=(const TOtherUser&) = delete;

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
