/*
 * Chooses between a normal return from main and leaving at once.
 */
#include "ProcessExit.h"

#include "components/IBDatabase.h"

#include <cstdio>
#include <cstdlib>

int LeaveProcess(int status)
{
    if (AbandonedAttachesPending()) {
        // _Exit may drop buffered output, so the flush comes first.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
