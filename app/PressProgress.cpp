#include "PressProgress.h"

#include "UserTexts.h"

#include <algorithm>

std::string ProgressLines(const TPressProgress& progress)
{
    if (!progress.connectingTo.empty())
        return ConnectingText(progress.connectingTo);
    std::string lines = RowsProgressText(progress.rowsRead, progress.rowsWritten);
    if (progress.rowsToWalk) {
        lines = WrittenOfTotalText(progress.rowsWritten, *progress.rowsToWalk);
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
    return total == 0 ? 100 : static_cast<int>(std::min(progress.rowsWalked, total) * 100 / total);
}
