#include "bulk/WriteGroupSizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

// How many rows the table's write groups take: as many as the engine writes
// in about half a second, from 1 up to the table's setting.

namespace
{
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
}
