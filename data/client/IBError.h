#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird { class IStatus; }

// The two kinds of error the components raise:
//  - EIBError: the client library or the engine failed (a file that is no
//    database, a refused login, a lost connection, a refused write). Its
//    codes tell such failures apart; its text is what the user reads.
//  - EComponentMisuse: a component was asked for something its state does
//    not allow (a closed table moved, a field added to an open table). A
//    fault of the calling code, never of the database.

// A failure reported by the database client library or the engine. The text
// is the client's interpreted status, every line of it, as the user would
// read it.
class EIBError : public std::runtime_error
{
public:
    // errorCodes: every code of the status vector, errorCode first.
    EIBError(const std::string& message, long errorCode, std::vector<long> errorCodes = {})
        : std::runtime_error(message), errorCode_(errorCode), errorCodes_(std::move(errorCodes)) {}

    // First error code of the status vector (an isc_* code); 0 when this
    // layer found the failure itself: the client library could not be
    // loaded, or it answered in a way this layer cannot read.
    long ErrorCode() const { return errorCode_; }

    // Another transaction committed a change of the row after this one
    // began ("deadlock" first, the conflict second): trying again in the
    // same transaction can never succeed.
    bool UpdateConflict() const;

    // The same error told in other words: the codes stay.
    EIBError WithMessage(const std::string& message) const { return EIBError(message, errorCode_, errorCodes_); }

    // Builds the error from a status holding errors, interpreting its text.
    static EIBError FromStatus(Firebird::IStatus& status);
    // What an operation cancelled on request raises, the same as the
    // engine's own cancellation.
    static EIBError Cancelled();

private:
    bool HasErrorCode(long code) const;

    long errorCode_;
    std::vector<long> errorCodes_;
};

// A call a component's state does not allow. The text names the component
// and the call it came from first: "TIBTable::Edit: there is no row to edit".
class EComponentMisuse : public std::logic_error
{
public:
    EComponentMisuse(std::string_view origin, std::string_view what)
        : std::logic_error(std::string(origin) + ": " + std::string(what)) {}
};

// True for an operation cancelled on request, by the engine or by this layer.
bool IsCancellation(const std::exception& error);
