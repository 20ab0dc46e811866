/*
 * Turns a client status into an EIBError and answers questions about its codes. FromStatus reads
 * the status twice, as text for the user and as codes for the program. The predicates look at the
 * codes alone, so an error reworded through WithMessage answers as before.
 */
#include "client/IBError.h"

#include "client/FbClient.h"
#include "UserTexts.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <vector>

EIBError EIBError::FromStatus(Firebird::IStatus& status)
{
    std::vector<char> text(4096);
    FbClient::Master().getUtilInterface()->formatStatus(text.data(), static_cast<unsigned>(text.size()),
                                                       &status);
    std::string message(text.data());
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();

    // Clusters of a kind and a value; only the isc_* codes are kept.
    std::vector<long> codes;
    const intptr_t* errors = status.getErrors();
    // The vector gds, code, cstring, 3, pointer, end is walked in steps of two and three, so item
    // stays on a kind.
    for (const intptr_t* item = errors; *item != isc_arg_end; item += 2) {
        if (*item == isc_arg_gds)
            codes.push_back(static_cast<long>(item[1]));
        else if (*item == isc_arg_cstring)
            ++item; // a length before the text pointer
    }
    const long code = (errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
    return EIBError(message.empty() ? DatabaseErrorText() : message, code, std::move(codes));
}

bool EIBError::HasErrorCode(long code) const
{
    // Checked apart from the list, which may be empty, as in Cancelled().
    return code == errorCode_ || std::find(errorCodes_.begin(), errorCodes_.end(), code) != errorCodes_.end();
}

bool EIBError::UpdateConflict() const
{
    return HasErrorCode(isc_update_conflict);
}

EIBError EIBError::Cancelled()
{
    return EIBError(OperationCancelledText(), isc_cancelled);
}

bool IsCancellation(const std::exception& error)
{
    const auto* database = dynamic_cast<const EIBError*>(&error);
    return database && database->ErrorCode() == isc_cancelled;
}
