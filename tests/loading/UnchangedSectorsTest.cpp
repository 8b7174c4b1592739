// Leaving out what the flash already holds: a sector is unchanged when it and its correction area hold what
// the load would leave there (the image's bytes, the erased value elsewhere), an OTP area when it holds the
// image's bytes (the rest of it is never erased); the comparison is one verify-only load by signature, and
// the load's properties are back afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "DriverFixture.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/UnchangedSectors.h"

namespace loading {
namespace {

using flashkit::LoadPlan;
using flashkit::LoadUnit;

TEST(UnchangedSectorsTest, LeavesOutTheUnitsThatHoldWhatTheLoadWouldLeave) {
    const image::ImageBlock acrossEnd = Block(0xF00, 0x200);
    const image::ImageBlock inOtp = Block(kOtp + 0x10, 0x10);
    const image::ImageBlock data = Block(0x100, 0x10);
    const image::ImageBlock correction = Block(kSector0Correction, 2, 9);
    struct Case {
        const char* name;
        std::vector<image::ImageBlock> image;
        Settings settings;
        std::vector<image::ImageBlock> held;  // what the flash holds besides erased bytes
        std::vector<uint32_t> unchanged;
        std::vector<Span> left;
        size_t
            comparisons;  // WriteData calls of the comparison: a unit's pieces up to its first that differs
    };
    const Case cases[] = {
        {"one sector holds its part",
         {data, Block(0x1100, 0x10)},
         {},
         {data},
         {kSector0},
         {{0x1100, 0x10}},
         3},
        {"a sector holding a byte that the erase would take",
         {acrossEnd},
         {},
         {acrossEnd, Block(0x1800, 1)},
         {kSector0},
         {{0x1000, 0x100}},
         3},
        {"a sector whose correction area differs",
         {data},
         {},
         {data, Block(kSector0Correction + 5, 1)},
         {},
         {{0x100, 0x10}},
         2},
        {"a sector with the image's correction bytes",
         {data, correction},
         {},
         {data, correction},
         {kSector0},
         {},
         2},
        {"an OTP area holding the image's bytes, and others",
         {inOtp},
         {{"FlashEnableOTP", "1"}},
         {inOtp, Block(kOtp, 0x10, 5)},
         {kOtp},
         {},
         1},
        {"an OTP area holding other bytes",
         {inOtp},
         {{"FlashEnableOTP", "1"}},
         {Block(kOtp + 0x10, 0x10, 5)},
         {},
         {{kOtp + 0x10, 0x10}},
         1},
        {"automatic ECC compares nothing",
         {data},
         {{"FlashAutoECCSetting", "1"}},
         {data},
         {},
         {{0x100, 0x10}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRig rig;
        const PropertyMap properties = LoadProperties(c.settings);
        rig.SetProperties(properties);
        rig.Hold(c.held);
        const LoadPlan plan(c.image, properties, rig.device);
        const flashkit::SkipOutcome outcome =
            flashkit::SkipUnchanged([&](const PropertyMap& given) { rig.SetProperties(given); }, rig.driver,
                                    properties, plan, rig.device, 0x1000);
        std::vector<uint32_t> unchanged;
        for (const LoadUnit& unit : outcome.vUnchanged) {
            unchanged.push_back(unit.uiStart);
        }
        EXPECT_EQ(unchanged, c.unchanged);
        EXPECT_EQ(SpansOf(outcome.vBlocks), c.left);
        const std::vector<std::string>& journal = rig.model.Journal();
        EXPECT_EQ(journal.size(), c.comparisons == 0 ? 0 : c.comparisons + 1);
        for (size_t i = 0; i < std::min(c.comparisons, journal.size()); ++i) {
            EXPECT_NE(journal[i].find("compare (Fast Verify)"), std::string::npos) << journal[i];
        }
        EXPECT_EQ(rig.host.Property("FlashProgramVerifyOnly"), std::string("0"));
        EXPECT_EQ(rig.host.Property("FlashVerifySetting"), properties.at("FlashVerifySetting"));
    }
}

TEST(UnchangedSectorsTest, ASectorIsComparedWholeAndAnOtpAreaByTheImagesBytes) {
    const DeviceDescription device = SmallDevice();
    const std::vector<image::ImageBlock> image = {Block(0xFF8, 0x10), Block(kSector0Correction + 1, 1),
                                                  Block(kOtp + 4, 4)};
    const LoadPlan plan(image, LoadProperties({{"FlashEnableOTP", "1"}}), device);
    const std::vector<LoadUnit> touched = flashkit::TouchedUnits(plan, device);
    ASSERT_EQ(touched.size(), 3u);

    const std::vector<image::ImageBlock> sector0 = flashkit::ContentAfterLoad(touched[0], plan);
    ASSERT_EQ(SpansOf(sector0), (std::vector<Span>{{kSector0, kSectorBytes}, {kSector0Correction, 0x200}}));
    EXPECT_EQ(sector0[0].vBytes[0xFF7], flashkit::kErasedValue);
    EXPECT_TRUE(
        std::equal(sector0[0].vBytes.begin() + 0xFF8, sector0[0].vBytes.end(), image[0].vBytes.begin()));
    EXPECT_EQ(sector0[1].vBytes[1], image[1].vBytes[0]);
    EXPECT_EQ(sector0[1].vBytes[0], flashkit::kErasedValue);

    EXPECT_EQ(SpansOf(flashkit::ContentAfterLoad(touched[1], plan)),
              (std::vector<Span>{{kSector1, kSectorBytes}, {kSector1Correction, 0x200}}));
    EXPECT_EQ(SpansOf(flashkit::ContentAfterLoad(touched[2], plan)), (std::vector<Span>{{kOtp + 4, 4}}));

    // Leaving out sector 0 takes its data and its correction bytes out of the runs, not sector 1's part.
    const std::vector<image::BlockView> left = flashkit::RunsOutside(plan, {touched[0]});
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].uiAddress, kSector1);
    EXPECT_EQ(left[0].bytes.size(), 8u);
    EXPECT_EQ(left[1].uiAddress, kOtp + 4);
}

}  // namespace
}  // namespace loading
