#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a press is doing, as the progress dialog tells it.
struct TPressProgress
{
    std::string connectingTo{}; // the database being attached to; empty once attached
    std::uint64_t rowsRead = 0;
    std::uint64_t rowsWritten = 0;
    bool waitingForDatabase = false; // no row has moved for a while
    // The products the press walks, when counted first, and how many of
    // them it has done (written or left as they were).
    std::optional<std::uint64_t> rowsToWalk{};
    std::uint64_t rowsWalked = 0;
    std::optional<std::uint64_t> secondsLeft{}; // once there is enough to tell
};

// The dialog's lines, single-byte Windows-1252.
std::string ProgressLines(const TPressProgress& progress);

// The bar: the percent of the products walked, when they were counted and
// the connection is made; nothing (a busy bar) otherwise.
std::optional<int> ProgressPercent(const TPressProgress& progress);
