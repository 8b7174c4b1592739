// Stand-alone erase of selected sectors and blank checks through the plug-in, on each simulated chip.
#include <gtest/gtest.h>

#include "PluginFixture.h"

namespace e2e {
namespace {

using EraseBlankCheckTest = PluginTest;

// Erased flash reads 0xFF, so these zeros differ from it in every bit.
const std::vector<uint8_t> kProgrammed(16, 0x00);

TEST_P(EraseBlankCheckTest, ErasesSelectedSectorsOnly) {
    // Bank 0 sectors 1 and 2, bank 1 sector 0 and bank 7 sector 3 hold data; 1, 0 (bank 1) and 3 are
    // selected.
    for (uint32_t address : {0x00008000u, 0x00010000u, 0x00180000u, 0xF020C000u}) {
        // The data goes straight into the simulated chip, past the plug-in, so the erase is the
        // first flash operation the test requests.
        session.device.OverwriteFlash(address, kProgrammed.data(), kProgrammed.size());
    }
    // The session has set every sector option to "0", so the three set below are the whole
    // selection.
    session.host.SetOption("FlashEraseSelection", "Selected Sectors");
    session.host.SetOption("FlashBank0Sector1", "1");
    session.host.SetOption("FlashBank1Sector0", "1");
    session.host.SetOption("FlashBank7Sector3", "1");
    ASSERT_EQ(PluginSession::Text(session.flash->PerformOperation("Erase")), "");
    EXPECT_EQ(session.Flash(0x00008000, 16), std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(session.Flash(0x00180000, 16), std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(session.Flash(0xF020C000, 16), std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(session.Flash(0x00010000, 16), kProgrammed) << "sector 2 was not selected";
    EXPECT_EQ(session.host.Counters().Calls("LoadProgram"), 3u)
        << "InitRuncode.alg, wr_pll.alg, erasew.alg once";
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

TEST_P(EraseBlankCheckTest, BlankCheckOfRangesFindsTheFirstProgrammedWord) {
    // One zero word at 0x00010040 is the only programmed flash in this test.
    session.device.OverwriteFlash(0x00010040, kProgrammed.data(), 4);
    session.host.SetOption("FlashRangeToggle", "1");
    // The first range stops at 0x1003F, one byte short of the programmed word, and the second
    // crosses the bank 0/1 boundary at 0x180000; both must pass.
    session.host.SetOption("FlashRangeAddr", "0x8000-0x1003F,0x17F000-0x180FFF");
    EXPECT_EQ(PluginSession::Text(session.flash->PerformOperation("BlankCheck")), "");
    // The first range is blank data flash, so the check has to go on to the second, which contains
    // 0x00010040.
    session.host.SetOption("FlashRangeAddr", "0xF0200000-0xF0203FFF,0x10000-0x1FFFF");
    EXPECT_EQ(PluginSession::Text(session.flash->PerformOperation("BlankCheck")),
              "Error during Blank Check @ address 0x00010040; expected 0xFFFFFFFF, actual 0x00000000");
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

TEST_P(EraseBlankCheckTest, EraseOfAFailingSectorNamesIt) {
    session.host.SetOption("FlashEraseSelection", "Selected Sectors");
    session.host.SetOption("FlashBank7Sector5", "1");
    // The fault must sit in the selected sector: sector 3 starts at 0xF020C000 and sectors here
    // are 0x4000 apart, which puts sector 5 at 0xF0214000.
    session.device.Faults().FailSector(0xF0214000);
    EXPECT_EQ(PluginSession::Text(session.flash->PerformOperation("Erase")),
              "Algorithm indicated it failed to erase bank 7, sector 5");
    // A failed erase must leave no breakpoint behind either.
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, EraseBlankCheckTest, ::testing::ValuesIn(kChipCases), ChipCaseName);

}  // namespace
}  // namespace e2e
