/*
 * Looks up the two PLL control words for a crystal in the file that the PLL type and frequency
 * name, such as PLLX/120.xml. The fixture gives the device a reader of its own, so no
 * configuration load comes first. LookUp() passes the fixture's two words to the device, which
 * overwrites them on a match; they keep their values between calls, so a test can tell a miss from
 * a hit. Problems show up in three places: the reader's diagnostics, the host's journal and a
 * thrown error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CapturingLogger.h"
#include "ConfigTree.h"
#include "DeviceFixture.h"

using config_test::ConfigTree;
using test_support::CapturingLogger;
using test_support::DeviceFixture;
using test_support::FailureText;

namespace {

class LookUpPLLValuesTest : public DeviceFixture {
  protected:
    LookUpPLLValuesTest() {
        // The entries differ in form on purpose of the tests: "22222222" has no prefix and is
        // still read as hexadecimal, and "16" has no decimal, so a search for "16.0" must miss it.
        tree.WriteConfig("PLLX/120.xml", R"(<PllSettings>
            <Xtal Frequency="10.0" pllCtl1="0x11111111" pllCtl2="22222222"/>
            <Xtal Frequency="16" pllCtl1="0x99999999" pllCtl2="0x99999999"/>
          </PllSettings>)");
        device->m_pConfigReader =
            std::make_unique<XMLConfigReader>(tree.SchemaDirectory(), tree.ConfigDirectory());
    }

    // The diagnostic for a file read while the tree holds no PllConfig.xsd, which is the case
    // unless a test writes one.
    std::string Unvalidated(const std::string& file) const {
        return tree.ConfigDirectory() + "PLLX" + kPathSeparator + file + ": not validated: the schema " +
               tree.SchemaDirectory() + "PllConfig.xsd cannot be read";
    }

    static std::string ShippedSchema() {
        std::ifstream in(std::string(TOLVARIC_SHIPPED_TREE) + "schemas/PllConfig.xsd", std::ios::binary);
        // The empty braces are the end-of-stream iterator, so the whole file is copied unchanged.
        // A file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool LookUp(const char* type, const char* frequency, const char* crystal) {
        return device->LookUpPLLValues(type, frequency, crystal, ctl1, ctl2);
    }

    ConfigTree tree;
    uint32_t ctl1 = 0;
    uint32_t ctl2 = 0;
};

TEST_F(LookUpPLLValuesTest, FileOfTypeAndFrequencyGivesTheCrystalsWordsAndTracesThem) {
    CapturingLogger logger;
    EXPECT_TRUE(LookUp("PLLX", "120", "10.0"));
    EXPECT_EQ(ctl1, 0x11111111u);
    EXPECT_EQ(ctl2, 0x22222222u);
    // The full list is compared, so the order counts: the call with its arguments, the reader's
    // diagnostic, then the words found.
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
    // The three misses are a crystal written differently from the entry, a frequency with no file,
    // and a type in the wrong case. Crystals are compared as text: "16.0" does not find "16".
    const char* const misses[][3] = {
        {"PLLX", "120", "16.0"}, {"PLLX", "80", "10.0"}, {"pllx", "120", "10.0"}};
    for (const auto& miss : misses) {
        // True does not mean that an entry was found; a miss also returns true and leaves both
        // words alone.
        EXPECT_TRUE(LookUp(miss[0], miss[1], miss[2])) << miss[0] << " " << miss[1] << " " << miss[2];
        EXPECT_EQ(ctl1, 0x11111111u);
        EXPECT_EQ(ctl2, 0x22222222u);
    }
    EXPECT_TRUE(host.ReportedErrors().empty());
}

// A file cut short or otherwise not read to its end would give whatever entries came before the damage, or
// none (and the PLL would be set up with words that no file names).
TEST_F(LookUpPLLValuesTest, FileNotReadToItsEndIsReportedAndFailsTheLookUp) {
    ASSERT_TRUE(LookUp("PLLX", "120", "10.0"));
    struct Case {
        const char* text;
        const char* fatalError;
    };
    // The second text holds a complete entry for the crystal 10.0 before the input ends. Its words
    // 0x1 and 0x2 must not be taken, so the checks below still expect those of 120.xml.
    const Case cases[] = {
        {"<!-- FMzPLL at 160 MHz", "Fatal Error at (1, 23): unterminated comment"},
        {R"(<PllSettings><Xtal Frequency="10.0" pllCtl1="0x1" pllCtl2="0x2"/>)",
         "Fatal Error at (1, 66): input ended before all started tags were ended; last tag started is "
         "'PllSettings'"},
    };
    const std::string file = tree.ConfigDirectory() + "PLLX" + kPathSeparator + "80.xml";
    for (const Case& c : cases) {
        tree.WriteConfig("PLLX/80.xml", c.text);
        // Drops the previous case's report, so the journal must hold exactly one call for this
        // file.
        host.ClearJournal();
        const std::string expected =
            "Error parsing tolvaric flash configuration files: " + file + ": " + c.fatalError;
        // The same text is both reported to the host and thrown, whereas a failed configuration
        // load reports and returns a result.
        EXPECT_EQ(FailureText([&] { LookUp("PLLX", "80", "10.0"); }), expected) << c.text;
        EXPECT_EQ(host.Journal(), std::vector<std::string>{"ReportError(" + expected + ")"}) << c.text;
        EXPECT_EQ(ctl1, 0x11111111u) << c.text;
        EXPECT_EQ(ctl2, 0x22222222u) << c.text;
    }
    EXPECT_EQ(device->m_pConfigReader->Diagnostics(),
              (std::vector<std::string>{Unvalidated("120.xml"), Unvalidated("80.xml")}))
        << "reported, so no diagnostic";
}

TEST_F(LookUpPLLValuesTest, ValidationErrorsStayDiagnosticsAndTheEntriesAreUsed) {
    // The reader already exists at this point, so the schema is looked up when a file is read and
    // not when the reader is built.
    tree.WriteFile("tolvaric/flash/schemas/PllConfig.xsd", ShippedSchema());
    // The schema wants digits, a point and one digit, so "16" on the third line is an error while
    // "10.0" passes. One bad entry does not spoil the others.
    tree.WriteConfig("PLLX/80.xml", R"(<PllSettings PllType="PLLX" Frequency="80">
            <Xtal Frequency="10.0" pllCtl1="0x1" pllCtl2="0x2"/>
            <Xtal Frequency="16" pllCtl1="0x3" pllCtl2="0x4"/>
          </PllSettings>)");
    EXPECT_TRUE(LookUp("PLLX", "80", "10.0"));
    EXPECT_EQ(ctl1, 1u);
    EXPECT_EQ(ctl2, 2u);
    EXPECT_TRUE(host.ReportedErrors().empty());
    const std::string file = tree.ConfigDirectory() + "PLLX" + kPathSeparator + "80.xml: ";
    EXPECT_EQ(device->m_pConfigReader->Diagnostics(),
              std::vector<std::string>{
                  file +
                  R"(Error at (3, 63): value '16' does not match regular expression facet '[0-9]+\.[0-9]')"});
}

TEST_F(LookUpPLLValuesTest, WithoutAReaderNothingIsFound) {
    device->m_pConfigReader.reset();
    // A value other than 0 shows that the word is left alone and that the trace prints the words
    // in use, here 5 and 0, even when nothing was looked up.
    ctl1 = 5;
    CapturingLogger logger;
    EXPECT_TRUE(LookUp("PLLX", "120", "10.0"));
    EXPECT_EQ(ctl1, 5u);
    EXPECT_TRUE(logger.Contains("3: FlashTolvaric::LookUpPLLValues(), pll1 = 0x00000005, pll2 = 0x00000000"));
}

}  // namespace
