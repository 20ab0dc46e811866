#pragma once

#include <string_view>

// What failed, with the system's last error.
[[noreturn]] void ThrowLastError(std::string_view what);
