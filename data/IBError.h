#pragma once

#include <stdexcept>
#include <string>

namespace Firebird { class IStatus; }

// A failure reported by the database client or server. The text is the
// client's interpreted status, every line of it, as the user would read it.
class EIBError : public std::runtime_error
{
public:
    EIBError(const std::string& message, long errorCode)
        : std::runtime_error(message), errorCode_(errorCode) {}

    // First error code of the status vector (an isc_* code), 0 for errors
    // raised by this layer itself.
    long ErrorCode() const { return errorCode_; }

    // Builds the error from a status holding errors, interpreting its text.
    static EIBError FromStatus(const Firebird::IStatus& status);
    // What an operation cancelled on request raises, the same as the
    // engine's own cancellation.
    static EIBError Cancelled();

private:
    long errorCode_;
};

// True for an operation cancelled on request, by the engine or by this layer.
bool IsCancellation(const std::exception& error);
