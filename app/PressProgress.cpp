#include "PressProgress.h"

#include "UserTexts.h"

#include <algorithm>

namespace
{
using namespace std::chrono_literals;

// No row moved for this long, beyond what the link's round trip explains:
// the database is making us wait.
constexpr auto StillFor = 1s;
// The job's pace, measured that long, tells the time left.
constexpr auto TimeLeftAfter = 3s;

// The rows walked but those still waiting to be written, never fewer than
// those written. The readings are taken one after another while the press
// goes on: a row counted as walked is queued already, and a group counted
// as written has left the queue, so a late reading may only count less done.
std::uint64_t RowsDone(const TPressReading& reading, std::uint64_t written, std::uint64_t toWalk)
{
    const std::uint64_t walked = std::min(reading.rowsWalked, toWalk);
    const std::uint64_t notWaiting = walked - std::min(reading.rowsWaiting, walked);
    return std::min(std::max(notWaiting, written), toWalk);
}
}

std::string ProgressLines(const TPressProgress& progress)
{
    if (!progress.connectingTo.empty())
        return ConnectingText(progress.connectingTo);
    std::string lines = RowsProgressText(progress.rowsRead, progress.rowsWritten);
    if (progress.rowsToWalk) {
        // Rows done without a write (a product kept as it is) are not
        // barcodes to write: at the end the count reads "N de N" as the bar
        // reads 100%.
        const std::uint64_t doneUnwritten = progress.rowsDone - std::min(progress.rowsWritten, progress.rowsDone);
        const std::uint64_t toWrite = *progress.rowsToWalk - std::min(doneUnwritten, *progress.rowsToWalk);
        lines = WrittenOfTotalText(progress.rowsWritten, toWrite);
        if (progress.secondsLeft)
            lines += "\n" + TimeLeftText(*progress.secondsLeft);
    }
    if (progress.waitingForDatabase)
        lines += "\n" + WaitingForDatabaseText();
    return lines;
}

std::optional<int> ProgressPercent(const TPressProgress& progress)
{
    if (!progress.rowsToWalk || !progress.connectingTo.empty())
        return std::nullopt;
    const std::uint64_t total = *progress.rowsToWalk;
    return total == 0 ? 100 : static_cast<int>(std::min(progress.rowsDone, total) * 100 / total);
}

TProgressWatch::TProgressWatch(const TPressReading& atStart, TClock::time_point now)
    : readAtStart_(atStart.rowsRead), writtenAtStart_(atStart.rowsWritten), lastRead_(atStart.rowsRead),
      lastWritten_(atStart.rowsWritten), lastMove_(now)
{
}

TPressProgress TProgressWatch::Observe(const TPressReading& reading, TClock::time_point now)
{
    const bool connecting = !reading.connectingTo.empty();
    if (reading.rowsRead != lastRead_ || reading.rowsWritten != lastWritten_ || connecting != wasConnecting_)
        lastMove_ = now;
    lastRead_ = reading.rowsRead;
    lastWritten_ = reading.rowsWritten;
    wasConnecting_ = connecting;

    TPressProgress progress{.connectingTo = reading.connectingTo,
                            .rowsRead = reading.rowsRead - std::min(readAtStart_, reading.rowsRead),
                            .rowsWritten = reading.rowsWritten - std::min(writtenAtStart_, reading.rowsWritten),
                            .waitingForDatabase = !connecting && now - lastMove_ >= StillFor + reading.roundTrip,
                            .rowsToWalk = reading.rowsToWalk};
    if (!progress.rowsToWalk)
        return progress;
    const std::uint64_t total = *progress.rowsToWalk;
    progress.rowsDone = RowsDone(reading, progress.rowsWritten, total);
    if (!jobSeenAt_)
        jobSeenAt_ = now;
    // The pace so far, once it has had a few seconds to settle.
    const auto elapsed = now - *jobSeenAt_;
    if (elapsed >= TimeLeftAfter && progress.rowsDone > 0) {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        progress.secondsLeft = static_cast<std::uint64_t>(
            seconds * static_cast<double>(total - progress.rowsDone) / static_cast<double>(progress.rowsDone) + 0.5);
    }
    return progress;
}
