#pragma once

#include "client/FbClient.h"
#include "client/FbRef.h"
#include "client/IBError.h"

#include <firebird/Interface.h>

// Status for calls into the client's object interface: any error the call
// reports is raised as EIBError right after it returns.
class FbStatus : public Firebird::BaseStatusWrapper<FbStatus>
{
public:
    FbStatus() : BaseStatusWrapper(FbClient::Master().getStatus()) {}
    ~FbStatus() { status->dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    static void checkException(FbStatus* wrapper)
    {
        if (wrapper->dirty && (wrapper->getState() & Firebird::IStatus::STATE_ERRORS))
            throw EIBError::FromStatus(*wrapper->status);
    }
};

// Closes a cursor; one that cannot close (a lost connection, say) is
// released all the same.
inline void CloseQuietly(FbRef<Firebird::IResultSet>& cursor)
{
    if (!cursor)
        return;
    try {
        FbStatus status;
        cursor->close(&status);
        cursor.Forget();
    } catch (const EIBError&) {
        cursor.Reset();
    }
}
