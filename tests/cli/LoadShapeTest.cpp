// How a load is cut for a target by the cost of its accesses: a direct target's blocks of 64 KiB and small
// joins; over a link, large blocks and joins across the gaps whose filling costs no more packets than a
// split's runs, within the bound of what is filled in memory and never below the direct target's joins.
#include <gtest/gtest.h>

#include "flashkit/LoadShape.h"

namespace {

TEST(LoadShapeTest, TheShapeFollowsTheLargestAccess) {
    struct Case {
        size_t largestAccess;
        uint32_t blockSize;
        uint32_t joinGap;
    };
    const Case cases[] = {
        {0, 0x10000, 1024},              // no link
        {8180, 0x100000, 8 * 8180},      // a 16 KiB packet
        {100, 0x100000, 1024},           // a link of tiny packets joins no less than the direct target
        {0x100000, 0x100000, 0x100000},  // joins bounded by what is filled in memory
    };
    for (const Case& c : cases) {
        const flashkit::LoadShape shape = flashkit::LoadShapeFor(c.largestAccess);
        EXPECT_EQ(shape.uiBlockSize, c.blockSize) << c.largestAccess;
        EXPECT_EQ(shape.uiJoinGap, c.joinGap) << c.largestAccess;
    }
}

}  // namespace
