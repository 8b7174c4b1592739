// Profiling through the plug-in: the target's result records reach the report with their values on either
// byte order, and a second measurement of unchanged flash compares as a pass.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PluginFixture.h"
#include "TempDirectory.h"

namespace e2e {
namespace {

using ProfilingTest = PluginTest;

TEST_P(ProfilingTest, ReportShowsTheMeasuredSectorsAndTheComparisonPasses) {
    test_support::TempDirectory directory;
    const std::string report = directory.Path() + "profile.txt";
    const std::pair<const char*, std::string> options[] = {
        {"FlashEraseSelection", "Selected Sectors"},
        {"FlashProfilePLL1", "0x12C40F01"},
        {"FlashProfilePLL2", "0x0A0A0301"},
        {"FlashProfileHCLK", "80"},
        {"FlashProfileRWAIT", "3"},
        {"FlashProfileEWAIT", "1"},
        {"FlashProfileOutput", report},
        {"FlashBank0Sector1", "1"},
        {"FlashBank7Sector2", "1"},
    };
    for (const auto& option : options) {
        session.host.SetOption(option.first, option.second);
    }
    const std::vector<uint8_t> programmed(0x100, 0x0F);  // 64 words with 16 programmed bits each
    session.device.OverwriteFlash(0x00008000, programmed.data(), programmed.size());
    std::vector<std::string> messages;
    session.host.onMessage = [&](const std::string& text) { messages.push_back(text); };

    ASSERT_EQ(PluginSession::Text(session.flash->PerformOperation("Profile")), "");
    ASSERT_EQ(PluginSession::Text(session.flash->PerformOperation("ProfileAndCompare")), "");
    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    // Bank 0 sector 1: VTIndex 1, VTMin 16, VTMax 16, VTBits 1024, VTMean 16, VTStdDev 0, VTRefPV 80, VTRefRv
    // 3, then the erased bits of all 8192 words (64 of them with 16).
    EXPECT_NE(text.str().find("0, 1, 1, 16, 16, 1024, 16, 0, 80, 3, 1, 16, 32, 261120, "), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("7, 2, 2, 0, 0, 0, 0, 0, 80, 3, 2, 32, 32, 131072, 32, 0, 1, 7, "
                              "Sector skipped VTs because it was erased"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("Symbolization: TV570"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Profiling Result: PASS"), std::string::npos) << text.str();
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, ProfilingTest, ::testing::ValuesIn(kChipCases), ChipCaseName);

}  // namespace
}  // namespace e2e
