#pragma once

#include "FbHandle.h"

#include <string>
#include <vector>

class TIBTransaction;

// A connection to one Firebird database. There is no login prompt, no idle
// timer and no statement tracing: the user name and password come from
// Params, and the connection stays open until it is closed.
class TIBDatabase
{
public:
    TIBDatabase(std::string databaseName, std::vector<std::string> params, unsigned short sqlDialect = 3);
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    const std::string& DatabaseName() const { return databaseName_; }
    // Changing the name of an open connection closes it first.
    void SetDatabaseName(const std::string& name);

    // "key=value" entries; user_name and password go to the server.
    const std::vector<std::string>& Params() const { return params_; }
    unsigned short SQLDialect() const { return sqlDialect_; }

    void Open();
    // Ends the registered transactions (commit) before detaching.
    void Close();
    bool Connected() const { return static_cast<bool>(attachment_); }
    // Asks the server whether the open connection still holds. One found
    // lost is dropped: its transactions end without a commit, as the server
    // has rolled their work back, their tables lose every row they held, and
    // the next Open() connects afresh. True when it was dropped.
    bool DropIfLost();

    Firebird::IAttachment* Handle() const;

    // The connection's default transaction registers itself here so that
    // closing the connection ends it first.
    void AddTransaction(TIBTransaction& transaction);
    void RemoveTransaction(TIBTransaction& transaction);

private:
    std::string databaseName_;
    std::vector<std::string> params_;
    unsigned short sqlDialect_;
    FbRef<Firebird::IAttachment> attachment_;
    std::vector<TIBTransaction*> transactions_;
};

// The database parameter block for "key=value" params (user_name, password)
// and the SQL dialect.
FbRef<Firebird::IXpbBuilder> ConnectionParameterBlock(const std::vector<std::string>& params,
                                                      unsigned short sqlDialect);

// The connection parameters from the environment: user_name from ISC_USER
// (default SYSDBA) and password from ISC_PASSWORD, left out when unset.
std::vector<std::string> LoginParamsFromEnvironment();
