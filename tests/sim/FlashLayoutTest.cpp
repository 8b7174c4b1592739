// Where a flash address lies: area, data or correction bytes, and sector, at the edges of sectors and areas.
#include "sim/FlashLayout.h"

#include <gtest/gtest.h>

#include "sim/SimulatedDevice.h"

namespace {

TEST(FlashLayoutTest, LocatesDataAndCorrectionBytesInTheirSector) {
    const sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
    constexpr int kNone = -1;
    const struct {
        uint32_t address;
        uint32_t size;
        int bank;  // kNone: not flash
        bool otp;
        bool correction;
        int sector;  // kNone: no sector holds the whole range
    } cases[] = {
        {0x00000000, 4, 0, false, false, 0},
        {0x00007FFC, 4, 0, false, false, 0},
        {0x00007FFE, 4, 0, false, false, kNone},  // across sectors 0 and 1
        {0x00008000, 1, 0, false, false, 1},
        {0x0001FFFF, 1, 0, false, false, 3},
        {0x00020000, 1, 0, false, false, 4},  // the first of the larger sectors
        {0x0017FFFC, 4, 0, false, false, 14},
        {0x0017FFFE, 4, kNone, false, false, kNone},  // across banks 0 and 1
        {0x00180000, 4, 1, false, false, 0},
        {0x00400000, 1, 0, false, true, 0},
        {0x00400FFF, 1, 0, false, true, 0},
        {0x00400FFF, 2, 0, false, true, kNone},  // across the correction bytes of sectors 0 and 1
        {0x00401000, 1, 0, false, true, 1},
        {0x00404000, 4, 0, false, true, 4},
        {0x0042FFFF, 1, 0, false, true, 14},
        {0x00430000, 1, 1, false, true, 0},
        {0xF020C000, 4, 7, false, false, 3},
        {0xF0000000, 4, 0, true, false, kNone},
        {0xF0040000, 1, 0, true, true, kNone},
        {0x08000000, 4, kNone, false, false, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " + " << c.size);
        const sim::FlashLocation location = device.Layout().Locate(c.address, c.size);
        if (c.bank == kNone) {
            EXPECT_EQ(location.pArea, nullptr);
            continue;
        }
        ASSERT_NE(location.pArea, nullptr);
        EXPECT_EQ(static_cast<int>(location.pArea->uiBank), c.bank);
        EXPECT_EQ(location.pArea->bOtp, c.otp);
        EXPECT_EQ(location.bCorrection, c.correction);
        EXPECT_EQ(location.pSector == nullptr ? kNone : static_cast<int>(location.pSector->uiNumber),
                  c.sector);
    }
}

}  // namespace
