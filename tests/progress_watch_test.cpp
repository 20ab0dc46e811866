// What the progress dialog shows, from the readings a press gives as time
// goes on: one progress for the bar, the count under it and the time left.

#include "PressProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using TClock = TProgressWatch::TClock;

// "Códigos de barras gravados: W de T", in Windows-1252.
std::string WrittenOf(std::uint64_t written, std::uint64_t total)
{
    return "C\xF3" "digos de barras gravados: " + std::to_string(written) + " de " + std::to_string(total);
}

std::string ReadAndWritten(std::uint64_t read, std::uint64_t written)
{
    return "Produtos lidos: " + std::to_string(read) + "\nC\xF3" "digos de barras gravados: " + std::to_string(written);
}

const std::string WaitingLine = "\nAguardando o banco de dados...";

// One reading of a press and what the dialog shows from it.
struct TStep
{
    TClock::duration at; // since the press started
    TPressReading reading;
    std::optional<int> percent; // nothing: a busy bar
    std::string lines;
};

struct TWatchCase
{
    const char* name;
    TPressReading atStart;
    std::vector<TStep> steps;
};

void PrintTo(const TWatchCase& c, std::ostream* out)
{
    *out << c.name;
}

// Readings of a press whose products were counted: 30,000 to walk.
TPressReading Job(std::uint64_t walked, std::uint64_t waiting, std::uint64_t written,
                  std::uint64_t toWalk = 30000)
{
    return {.rowsRead = walked, .rowsWritten = written, .rowsToWalk = toWalk, .rowsWalked = walked,
            .rowsWaiting = waiting};
}

const TWatchCase WatchCases[] = {
    // A far link: the walk queues rows far ahead of the groups written. The
    // bar is the rows written, as the count is, not the rows walked.
    {"TheWalkAheadOfTheWrites",
     {},
     {{0ms, Job(0, 0, 0), 0, WrittenOf(0, 30000)},
      {1500ms, Job(12600, 12600, 0), 0, WrittenOf(0, 30000)},
      {3s, Job(27300, 12683, 14617), 48, WrittenOf(14617, 30000) + "\nTempo restante: 3 s"},
      {4s, Job(30000, 15383, 14617), 48, WrittenOf(14617, 30000) + "\nTempo restante: 4 s"},
      {6s, Job(30000, 0, 30000), 100, WrittenOf(30000, 30000) + "\nTempo restante: 0 s"}}},
    // The rows the walk leaves as they are (a negative code, a barcode
    // another product holds) are done once walked, and are not barcodes to
    // write: the count's total drops by them, and ends at "N de N" with the
    // bar at 100%.
    {"RowsKeptAsTheyAreAreDoneOnceWalked",
     {},
     {{0ms, Job(0, 0, 0, 1000), 0, WrittenOf(0, 1000)},
      {1s, Job(600, 100, 400, 1000), 50, WrittenOf(400, 900)},
      {2s, Job(1000, 0, 850, 1000), 100, WrittenOf(850, 850)}}},
    // Nothing to write (a preview, or every row kept): the walk is the job.
    {"NothingToWriteTheWalkIsTheJob",
     {},
     {{0ms, Job(0, 0, 0), 0, WrittenOf(0, 30000)},
      {1s, Job(10000, 0, 0), 33, WrittenOf(0, 20000)},
      {3s, Job(20000, 0, 0), 66, WrittenOf(0, 10000) + "\nTempo restante: 2 s"},
      {4s, Job(30000, 0, 0), 100, WrittenOf(0, 0) + "\nTempo restante: 0 s"}}},
    // The time left comes once the job's pace was measured three seconds,
    // from the moment the products were counted, and follows the job done,
    // not the walk.
    {"TheTimeLeftFollowsTheJobDone",
     {},
     {{0ms, {}, std::nullopt, ReadAndWritten(0, 0)},
      {900ms, Job(0, 0, 0, 900), 0, WrittenOf(0, 900)},
      {3500ms, Job(900, 600, 300, 900), 33, WrittenOf(300, 900)},
      {4s, Job(900, 300, 600, 900), 66, WrittenOf(600, 900) + "\nTempo restante: 2 s"},
      {7s, Job(900, 150, 750, 900), 83, WrittenOf(750, 900) + "\nTempo restante: 1 s"}}},
    // Counts from the press's start: the table's own go on over presses.
    {"CountsFromThePressStart",
     {.rowsRead = 5000, .rowsWritten = 4000},
     {{0ms, {.rowsRead = 5000, .rowsWritten = 4000}, std::nullopt, ReadAndWritten(0, 0)},
      {500ms, {.rowsRead = 5200, .rowsWritten = 4100}, std::nullopt, ReadAndWritten(200, 100)},
      {800ms, {.rowsRead = 5300, .rowsWritten = 4200, .rowsToWalk = 1000, .rowsWalked = 300, .rowsWaiting = 100}, 20,
       WrittenOf(200, 1000)}}},
    // Readings are taken one after another while the press moves: a group
    // written between them can make the rows waiting and the rows written
    // both count it. The job done is then never less than the count, and
    // never more than the rows walked or to walk.
    {"ReadingsTakenWhileThePressMoves",
     {},
     {{0ms, Job(100, 100, 100, 200), 50, WrittenOf(100, 200)},
      {100ms, Job(150, 200, 100, 200), 50, WrittenOf(100, 200)},
      {200ms, Job(250, 0, 200, 200), 100, WrittenOf(200, 200)}}},
    // No row moved for a second plus the link's round trip: the database
    // keeps the press waiting. A moving row ends the wait; an attach is
    // never a wait, and has no bar.
    {"WaitingForTheDatabase",
     {},
     {{0ms, {.roundTrip = 300ms}, std::nullopt, ReadAndWritten(0, 0)},
      {1200ms, {.roundTrip = 300ms}, std::nullopt, ReadAndWritten(0, 0)},
      {1300ms, {.roundTrip = 300ms}, std::nullopt, ReadAndWritten(0, 0) + WaitingLine},
      {1400ms, {.rowsRead = 10, .roundTrip = 300ms}, std::nullopt, ReadAndWritten(10, 0)},
      {2700ms, {.rowsRead = 10, .rowsToWalk = 100, .rowsWalked = 10, .roundTrip = 300ms}, 10,
       WrittenOf(0, 90) + WaitingLine},
      {3000ms, {.connectingTo = "servidor:/dados/loja.fdb", .rowsRead = 10}, std::nullopt,
       "Conectando a servidor:/dados/loja.fdb..."},
      {5000ms, {.connectingTo = "servidor:/dados/loja.fdb", .rowsRead = 10}, std::nullopt,
       "Conectando a servidor:/dados/loja.fdb..."},
      {5100ms, {.rowsRead = 10}, std::nullopt, ReadAndWritten(10, 0)},
      {6100ms, {.rowsRead = 10}, std::nullopt, ReadAndWritten(10, 0) + WaitingLine}}},
};

class ProgressWatch : public testing::TestWithParam<TWatchCase>
{
};

TEST_P(ProgressWatch, ShowsOneProgressForTheBarTheCountAndTheTimeLeft)
{
    const TWatchCase& c = GetParam();
    const TClock::time_point start{};
    TProgressWatch watch(c.atStart, start);
    for (const TStep& step : c.steps) {
        const TPressProgress progress = watch.Observe(step.reading, start + step.at);
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count();
        EXPECT_EQ(ProgressPercent(progress), step.percent) << "at " << at << " ms";
        EXPECT_EQ(ProgressLines(progress), step.lines) << "at " << at << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, ProgressWatch, testing::ValuesIn(WatchCases),
                         [](const testing::TestParamInfo<TWatchCase>& info) { return info.param.name; });

// The watch tells when a row last moved: a cancel's watch on a frozen link
// counts from there.
TEST(ProgressWatch, LastMoveIsWhenARowOrAnAttachLastMoved)
{
    const TClock::time_point start{};
    TProgressWatch watch({.rowsRead = 7}, start);
    watch.Observe({.rowsRead = 7}, start + 1s);
    EXPECT_EQ(watch.LastMove(), start);
    watch.Observe({.rowsRead = 7, .rowsWritten = 1}, start + 2s);
    EXPECT_EQ(watch.LastMove(), start + 2s);
    watch.Observe({.connectingTo = "loja.fdb", .rowsRead = 7, .rowsWritten = 1}, start + 3s);
    EXPECT_EQ(watch.LastMove(), start + 3s);
    watch.Observe({.connectingTo = "loja.fdb", .rowsRead = 7, .rowsWritten = 1}, start + 4s);
    EXPECT_EQ(watch.LastMove(), start + 3s);
}
}
