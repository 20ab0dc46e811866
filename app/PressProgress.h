#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What the press's components tell at one moment (see TPressProbe).
struct TPressReading
{
    std::string connectingTo{}; // the database being attached to; empty once attached
    // Counted over the table's life: the watch counts from the press's start.
    std::uint64_t rowsRead = 0;
    std::uint64_t rowsWritten = 0;
    // This press's: the products it walks, once counted first; those it has
    // walked; and of those, the ones changed that still wait to be written.
    std::optional<std::uint64_t> rowsToWalk{};
    std::uint64_t rowsWalked = 0;
    std::uint64_t rowsWaiting = 0;
    std::chrono::steady_clock::duration roundTrip{}; // the link's, zero while not known
};

// What a press is doing, as the progress dialog tells it.
struct TPressProgress
{
    std::string connectingTo{}; // the database being attached to; empty once attached
    std::uint64_t rowsRead = 0;
    std::uint64_t rowsWritten = 0;
    bool waitingForDatabase = false; // no row has moved for a while
    // Where the products to walk were counted, the job is those rows: one is
    // done once walked and, when the walk changed it, written. The barcodes to
    // write are the rows to walk but those done without a write.
    std::optional<std::uint64_t> rowsToWalk{};
    std::uint64_t rowsDone = 0;
    std::optional<std::uint64_t> secondsLeft{}; // once there is enough to tell
};

// The dialog's lines, single-byte Windows-1252.
std::string ProgressLines(const TPressProgress& progress);

// The bar: the percent of the job done, when the products to walk were
// counted and the connection is made; nothing (a busy bar) otherwise.
std::optional<int> ProgressPercent(const TPressProgress& progress);

// What the dialog shows from the readings of one press, taken as time goes
// on: the counts since the press started, whether the database is making it
// wait, and the time left at the pace of the job so far. The clock is the
// caller's; Observe only reads what it is given.
class TProgressWatch
{
public:
    using TClock = std::chrono::steady_clock;

    TProgressWatch() = default;
    // From the reading taken as the press starts.
    TProgressWatch(const TPressReading& atStart, TClock::time_point now);

    TPressProgress Observe(const TPressReading& reading, TClock::time_point now);
    // When a row last moved, or an attach began or ended.
    TClock::time_point LastMove() const { return lastMove_; }

private:
    std::uint64_t readAtStart_ = 0;
    std::uint64_t writtenAtStart_ = 0;
    std::uint64_t lastRead_ = 0;
    std::uint64_t lastWritten_ = 0;
    bool wasConnecting_ = false;
    TClock::time_point lastMove_{};
    // When the count of products to walk was first seen, for the time left.
    std::optional<TClock::time_point> jobSeenAt_{};
};
