/*
 * Turns a client status into an exception with readable text and the leading error code, and marks
 * cancellation by one shared code, isc_cancelled, whether the engine or this layer reports it.
 */
#include "IBError.h"

#include "FbClient.h"

#include <firebird/Interface.h>

#include <vector>

EIBError EIBError::FromStatus(const Firebird::IStatus& status)
{
    auto& mutableStatus = const_cast<Firebird::IStatus&>(status);
    std::vector<char> text(4096);
    FbClient::Master().getUtilInterface()->formatStatus(text.data(), static_cast<unsigned>(text.size()),
                                                       &mutableStatus);
    std::string message(text.data());
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();

    // The code sits in slot 1, behind its tag: it is taken only when slot 0 holds isc_arg_gds, and
    // is 0 otherwise.
    const intptr_t* errors = mutableStatus.getErrors();
    const long code = (errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
    return EIBError(message.empty() ? "database error" : message, code);
}

EIBError EIBError::Cancelled()
{
    return EIBError("operation was cancelled", isc_cancelled);
}

bool IsCancellation(const std::exception& error)
{
    // An exception of another type casts to null and so counts as no cancellation.
    const auto* database = dynamic_cast<const EIBError*>(&error);
    return database && database->ErrorCode() == isc_cancelled;
}
