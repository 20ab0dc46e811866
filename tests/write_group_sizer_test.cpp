#include "bulk/WriteGroupSizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// How many rows the table's write groups take: as many as the engine writes
// in about half a second, from 1 up to the table's setting, the link's round
// trip left out.

namespace
{
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct TGroup
{
    std::size_t rows;
    milliseconds took;
};

struct TSizerCase
{
    std::string name;
    unsigned mostRows;
    std::vector<TGroup> groups; // written one after the other
    std::vector<unsigned> rowsAfterEach;
    // The quickest answer of the link (a prepare) before the first group;
    // none: the round trip is not known.
    std::optional<milliseconds> answeredIn{};
};

const std::vector<TSizerCase> SizerCases{
    {"QuickFullGroupsDoubleUpToTheMost", 10000,
     {{1000, milliseconds(10)}, {2000, milliseconds(20)}, {4000, milliseconds(40)}, {8000, milliseconds(80)}},
     {2000, 4000, 8000, 10000}},
    {"AGroupAtTheTargetPaceKeepsItsSize", 10000, {{1000, milliseconds(500)}}, {1000}},
    {"SlowGroupsShrinkAtOnceDownToOneRow", 10000,
     {{1000, milliseconds(2000)}, {250, milliseconds(10000)}, {12, milliseconds(1000000)}}, {250, 12, 1}},
    {"AGroupThatWasNotFullDoesNotGrowItButMayShrinkIt", 10000,
     {{10, milliseconds(1)}, {10, milliseconds(5000)}}, {1000, 1}},
    {"AFailedOrEmptyGroupChangesNothing", 10000, {{0, milliseconds(9000)}}, {1000}},
    {"ASettingBelowTheFirstSizeIsTheSize", 300, {{300, milliseconds(1)}}, {300}},
    {"OneRowAGroupStaysOneRow", 1, {{1, milliseconds(1)}}, {1}},
    // Over a satellite link, 300 ms each way: a group's wall time is the
    // round trip plus the engine's 40 microseconds a row. The groups grow
    // at once to what the engine writes in half a second, and shrink when
    // the engine takes longer; sized by their wall time they would shrink
    // to a row.
    {"AFarLinksRoundTripIsNotTheEngines", 20000,
     {{1000, milliseconds(640)}, {12500, milliseconds(1100)}, {12500, milliseconds(1600)}},
     {12500, 12500, 6250},
     milliseconds(600)},
    // Where the engine's work outweighs the round trip, twofold a group.
    {"ANearerLinkGrowsTwofold", 20000, {{1000, milliseconds(100)}, {2000, milliseconds(160)}}, {2000, 4000},
     milliseconds(40)},
    {"AFarLinkStillShrinksGroupsTheEngineIsSlowOver", 20000,
     {{1000, milliseconds(2600)}, {250, milliseconds(1100)}}, {250, 250}, milliseconds(600)},
    // A group quicker than the prepare tells a shorter round trip.
    {"AQuickerGroupTellsTheRoundTrip", 20000, {{1000, milliseconds(300)}, {2000, milliseconds(1100)}}, {2000, 1250},
     milliseconds(900)},
};

void PrintTo(const TSizerCase& sizerCase, std::ostream* out)
{
    *out << sizerCase.name;
}

class WriteGroupSizer : public testing::TestWithParam<TSizerCase>
{
};

TEST_P(WriteGroupSizer, TakesWhatTheEngineWritesInHalfASecond)
{
    const TSizerCase& sizerCase = GetParam();
    TWriteGroupSizer sizer(sizerCase.mostRows);
    if (sizerCase.answeredIn)
        sizer.Answered(*sizerCase.answeredIn);
    EXPECT_EQ(sizer.Rows(), std::min(sizerCase.mostRows, TWriteGroupSizer::FirstRows));
    std::vector<unsigned> rowsAfterEach;
    for (const TGroup& group : sizerCase.groups) {
        sizer.Written(group.rows, group.took);
        rowsAfterEach.push_back(sizer.Rows());
    }
    EXPECT_EQ(rowsAfterEach, sizerCase.rowsAfterEach);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteGroupSizer, testing::ValuesIn(SizerCases),
                         [](const auto& info) { return info.param.name; });

// A group that must come back soon (an ending's) takes a probe's few rows
// until a written group has told the engine's pace, then what the pace gives.
TEST(WriteGroupSizerPace, AGroupThatMustComeBackSoonProbesThePaceFirst)
{
    TWriteGroupSizer slow(20000);
    EXPECT_EQ(slow.PacedRows(), TWriteGroupSizer::ProbeRows);
    slow.Written(0, milliseconds(9000)); // a failed group tells nothing
    EXPECT_EQ(slow.PacedRows(), TWriteGroupSizer::ProbeRows);
    slow.Written(TWriteGroupSizer::ProbeRows, milliseconds(160)); // 10 ms a row
    EXPECT_EQ(slow.PacedRows(), 50u);

    TWriteGroupSizer quick(20000);
    quick.Written(TWriteGroupSizer::ProbeRows, milliseconds(1));
    EXPECT_EQ(quick.PacedRows(), TWriteGroupSizer::FirstRows);

    TWriteGroupSizer small(5);
    EXPECT_EQ(small.PacedRows(), 5u);
}

// The page cache the connection reports, and how fast it answered, may cap
// the groups: a sizer told of each cache in turn, then given full groups
// the engine writes at once, settles at these rows.
struct TPageCacheCase
{
    std::string name;
    unsigned mostRows;
    std::vector<TPageCache> caches;
    unsigned settledRows;
};

const std::vector<TPageCacheCase> PageCacheCases{
    {"NearbyHalfTheCachesPagesInRows", 20000, {{4096, microseconds(80)}}, 2048},
    {"NearbyACacheOfTwoFirstGroupsCapsAtTheFirst", 20000, {{2000, microseconds(0)}}, 1000},
    {"NearbyACacheTooSmallForTwoFirstGroupsSetsNoCap", 20000, {{1998, microseconds(0)}}, 20000},
    {"NearbyJustWithinATenthOfAMillisecond", 20000, {{4096, microseconds(99)}}, 2048},
    {"FartherAwayNoCap", 20000, {{4096, microseconds(100)}}, 20000},
    {"ACapAboveTheSettingIsTheSetting", 3000, {{100000, microseconds(0)}}, 3000},
    {"AnUnknownCacheSetsNoCap", 20000, {{0, microseconds(0)}}, 20000},
    {"TheLastConnectionDecides", 20000, {{4096, microseconds(10)}, {4096, milliseconds(20)}}, 20000},
    {"TheLastConnectionDecidesTheOtherWay", 20000, {{4096, milliseconds(20)}, {4096, microseconds(10)}}, 2048},
};

void PrintTo(const TPageCacheCase& pageCacheCase, std::ostream* out)
{
    *out << pageCacheCase.name;
}

class WriteGroupSizerCache : public testing::TestWithParam<TPageCacheCase>
{
};

TEST_P(WriteGroupSizerCache, NextToTheEngineAGroupStaysWithinHalfItsPageCache)
{
    const TPageCacheCase& pageCacheCase = GetParam();
    TWriteGroupSizer sizer(pageCacheCase.mostRows);
    for (const TPageCache& cache : pageCacheCase.caches)
        sizer.FitPageCache(cache);
    for (int group = 0; group < 8; ++group)
        sizer.Written(sizer.Rows(), milliseconds(1));
    EXPECT_EQ(sizer.Rows(), pageCacheCase.settledRows);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteGroupSizerCache, testing::ValuesIn(PageCacheCases),
                         [](const auto& info) { return info.param.name; });
}
