#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace Firebird { class IStatus; }

// A failure reported by the database client or server. The text is the
// client's interpreted status, every line of it, as the user would read it.
class EIBError : public std::runtime_error
{
public:
    // errorCodes: every code of the status vector, errorCode first.
    EIBError(const std::string& message, long errorCode, std::vector<long> errorCodes = {})
        : std::runtime_error(message), errorCode_(errorCode), errorCodes_(std::move(errorCodes)) {}

    // First error code of the status vector (an isc_* code), 0 for errors
    // raised by this layer itself.
    long ErrorCode() const { return errorCode_; }

    // Another transaction committed a change of the row after this one
    // began ("deadlock" first, the conflict second): trying again in the
    // same transaction can never succeed.
    bool UpdateConflict() const;

    // The same error told in other words: the codes stay.
    EIBError WithMessage(const std::string& message) const { return EIBError(message, errorCode_, errorCodes_); }

    // Builds the error from a status holding errors, interpreting its text.
    static EIBError FromStatus(const Firebird::IStatus& status);
    // What an operation cancelled on request raises, the same as the
    // engine's own cancellation.
    static EIBError Cancelled();

private:
    bool HasErrorCode(long code) const;

    long errorCode_;
    std::vector<long> errorCodes_;
};

// True for an operation cancelled on request, by the engine or by this layer.
bool IsCancellation(const std::exception& error);
