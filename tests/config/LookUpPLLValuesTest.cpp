/*
 * Checks how LookUpPLLValues fetches two control words for a PLL type, frequency and crystal. The
 * type names a folder, the frequency a file in it, and the crystal an entry in that file. The
 * fixture writes one such file and gives the device a reader directly, without running a load. The
 * words are in-out values: a lookup that finds nothing leaves them as they were.
 */
#include <gtest/gtest.h>

#include "CapturingLogger.h"
#include "ConfigTree.h"
#include "DeviceFixture.h"

using config_test::ConfigTree;
using test_support::CapturingLogger;
using test_support::DeviceFixture;

namespace {

class LookUpPLLValuesTest : public DeviceFixture {
  protected:
    LookUpPLLValuesTest() {
        // The second word of the first entry has no 0x prefix, yet is expected as 0x22222222, so
        // both spellings are read as hexadecimal.
        tree.WriteConfig("PLLX/120.xml", R"(<PllSettings>
            <Xtal Frequency="10.0" pllCtl1="0x11111111" pllCtl2="22222222"/>
            <Xtal Frequency="16" pllCtl1="0x99999999" pllCtl2="0x99999999"/>
          </PllSettings>)");
        device->m_pConfigReader =
            std::make_unique<XMLConfigReader>(tree.SchemaDirectory(), tree.ConfigDirectory());
    }

    bool LookUp(const char* type, const char* frequency, const char* crystal) {
        return device->LookUpPLLValues(type, frequency, crystal, ctl1, ctl2);
    }

    ConfigTree tree;
    // Both words persist between lookups in one test, which lets a miss be told from a hit.
    uint32_t ctl1 = 0;
    uint32_t ctl2 = 0;
};

TEST_F(LookUpPLLValuesTest, FileOfTypeAndFrequencyGivesTheCrystalsWordsAndTracesThem) {
    CapturingLogger logger;
    EXPECT_TRUE(LookUp("PLLX", "120", "10.0"));
    EXPECT_EQ(ctl1, 0x11111111u);
    EXPECT_EQ(ctl2, 0x22222222u);
    EXPECT_EQ(
        logger.Lines(),
        (std::vector<std::string>{
            "2: FlashTolvaric::LookUpPLLValues(PLLX, 120, 10.0)",
            "1: " + tree.ConfigDirectory() + "PLLX" + kPathSeparator + "120.xml: not validated: the schema " +
                tree.SchemaDirectory() + "PllConfig.xsd cannot be read",
            "3: FlashTolvaric::LookUpPLLValues(), pll1 = 0x11111111, pll2 = 0x22222222"}));
}

TEST_F(LookUpPLLValuesTest, UnfoundEntryKeepsTheWordsInUse) {
    ASSERT_TRUE(LookUp("PLLX", "120", "10.0"));
    // Each row misses for its own reason: "16.0" is not the text "16" of the entry, no 80.xml
    // exists, and the type differs in case.
    const char* const misses[][3] = {
        {"PLLX", "120", "16.0"}, {"PLLX", "80", "10.0"}, {"pllx", "120", "10.0"}};
    for (const auto& miss : misses) {
        // True does not mean that an entry was found; only the unchanged words show the miss.
        EXPECT_TRUE(LookUp(miss[0], miss[1], miss[2])) << miss[0] << " " << miss[1] << " " << miss[2];
        EXPECT_EQ(ctl1, 0x11111111u);
        EXPECT_EQ(ctl2, 0x22222222u);
    }
    EXPECT_TRUE(host.ReportedErrors().empty());
}

TEST_F(LookUpPLLValuesTest, FileReadInPartIsADiagnosticAndItsCompleteEntriesAreUsed) {
    // The root element is left open, so the input ends at column 66, just past its 65 characters.
    // The Xtal entry is complete before that point and is used.
    tree.WriteConfig("PLLX/80.xml", R"(<PllSettings><Xtal Frequency="10.0" pllCtl1="0x1" pllCtl2="0x2"/>)");
    EXPECT_TRUE(LookUp("PLLX", "80", "10.0"));
    EXPECT_EQ(ctl1, 1u);
    EXPECT_EQ(ctl2, 2u);
    const std::string file = tree.ConfigDirectory() + "PLLX" + kPathSeparator + "80.xml: ";
    EXPECT_EQ(device->m_pConfigReader->Diagnostics(),
              (std::vector<std::string>{file + "not validated: the schema " + tree.SchemaDirectory() +
                                            "PllConfig.xsd cannot be read",
                                        file + "Fatal Error at (1, 66): input ended before all started tags "
                                               "were ended; last tag started is 'PllSettings'"}));
    EXPECT_TRUE(host.ReportedErrors().empty());
}

TEST_F(LookUpPLLValuesTest, WithoutAReaderNothingIsFound) {
    // A missing reader is treated like a missing entry: ctl1 keeps the 5 set here, and the trace
    // shows the words unchanged.
    device->m_pConfigReader.reset();
    ctl1 = 5;
    CapturingLogger logger;
    EXPECT_TRUE(LookUp("PLLX", "120", "10.0"));
    EXPECT_EQ(ctl1, 5u);
    EXPECT_TRUE(logger.Contains("3: FlashTolvaric::LookUpPLLValues(), pll1 = 0x00000005, pll2 = 0x00000000"));
}

}  // namespace
