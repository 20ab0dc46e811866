/*
 * Throws the thread's last error, read before building the message can change it.
 */
#include "Win32Error.h"

#include "Win32Api.h"

#include <string>
#include <system_error>

void ThrowLastError(std::string_view what)
{
    const DWORD error = GetLastError();
    throw std::system_error(static_cast<int>(error), std::system_category(), std::string(what));
}
