#pragma once

#include <string>

class TIBDatabase;
class TIBTransaction;

// Whether an active index of the table has the column as its first segment,
// so that looking a value of the column up, or counting the rows that hold
// one, is a walk of that index rather than a scan of the table. Read from
// the system tables in the transaction given; failures raise EIBError.
bool ActiveIndexLeadsWith(TIBDatabase& database, TIBTransaction& transaction, const std::string& table,
                          const std::string& column);
