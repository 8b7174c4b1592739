// The host properties tolflash hands the plug-in: defaults for every property the plug-in reads, the named
// settings, the sector selection, and the options file beneath the command line.
#include <gtest/gtest.h>

#include "HostProperties.h"
#include "OptionsFile.h"
#include "TempDirectory.h"
#include "ToolError.h"

namespace {

using tolflash::PropertyMap;
using tolflash::SectorId;
using tolflash::SettingValues;

const std::vector<SectorId> kSectors = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {7, 0}, {7, 1}};

SettingValues Settings(std::map<std::string, std::string> values) {
    SettingValues settings;
    settings.values = std::move(values);
    return settings;
}

std::string UsageFailure(const std::string& command, const SettingValues& settings) {
    try {
        tolflash::BuildHostProperties(command, settings, kSectors);
    } catch (const tolflash::ToolError& error) {
        EXPECT_EQ(error.Code(), tolflash::ExitCode::kUsageError);
        return error.what();
    }
    ADD_FAILURE() << "no usage error";
    return "";
}

TEST(HostPropertiesTest, AProgramLoadHasEveryPropertyThePlugInReads) {
    const PropertyMap properties = tolflash::BuildHostProperties("program", SettingValues{}, kSectors);
    for (const char* name :
         {"FlashResetOnConnect", "FlashAutoECCSetting", "FlashProgramVerifyOnly", "FlashEraseSelection",
          "FlashEnableOTP", "FlashVerifySetting", "FlashBlankCheckToggle", "FlashVerboseMode",
          "FlashDiagnostics", "FlashCrystalFreq", "FlashRangeToggle", "FlashRangeAddr", "FlashTimeoutValue",
          "FlashProfilePLL1", "FlashProfilePLL2", "FlashProfileHCLK", "FlashProfileRWAIT",
          "FlashProfileEWAIT", "FlashProfileOutput"}) {
        EXPECT_EQ(properties.count(name), 1u) << name;
    }
    EXPECT_EQ(properties.at("FlashEraseSelection"), "Necessary Sectors Only (for Program Load)");
    EXPECT_EQ(properties.at("FlashVerifySetting"), "Fast Verify");
    EXPECT_EQ(properties.at("FlashProgramVerifyOnly"), "0");
    EXPECT_EQ(properties.count("FlashBank0Sector0"), 0u);
}

TEST(HostPropertiesTest, CommandsAndSettingsChooseTheProperties) {
    struct Case {
        std::string command;
        SettingValues settings;
        std::map<std::string, std::string> expected;
        std::vector<std::string> absent;
    };
    SettingValues withSet = Settings({{"verify-setting", "none"}});
    withSet.properties["FlashVerifySetting"] = "Verify";
    withSet.properties["CustomHostProperty"] = "x";
    const Case cases[] = {
        {"verify", {}, {{"FlashProgramVerifyOnly", "1"}}, {}},
        {"erase",
         {},
         {{"FlashEraseSelection", "Selected Sectors"},
          {"FlashBank0Sector0", "1"},
          {"FlashBank7Sector1", "1"}},
         {}},
        {"erase",
         Settings({{"range", "0-7FFF,0x20000-0x3ffff"}}),
         {{"FlashRangeToggle", "1"}, {"FlashRangeAddr", "0x00000000-0x00007FFF,0x00020000-0x0003FFFF"}},
         {"FlashBank0Sector0"}},
        {"profile",
         Settings({{"sectors", "0:1-2,7:*"}}),
         {{"FlashBank0Sector1", "1"},
          {"FlashBank0Sector2", "1"},
          {"FlashBank7Sector0", "1"},
          {"FlashBank7Sector1", "1"}},
         {"FlashBank0Sector0", "FlashBank1Sector0"}},
        {"program",
         Settings({{"erase-selection", "selected"}, {"sectors", "1:0"}}),
         {{"FlashEraseSelection", "Selected Sectors"}, {"FlashBank1Sector0", "1"}},
         {}},
        {"program",
         Settings({{"verify-setting", "full"},
                   {"otp", "1"},
                   {"auto-ecc", "1"},
                   {"crystal", "12.5"},
                   {"verbose", "1"},
                   {"profile-pll1", "0x1F"},
                   {"profile-hclk", "0x50"}}),
         {{"FlashVerifySetting", "Verify"},
          {"FlashEnableOTP", "1"},
          {"FlashAutoECCSetting", "1"},
          {"FlashCrystalFreq", "12.5"},
          {"FlashVerboseMode", "1"},
          {"FlashProfilePLL1", "1f"},
          {"FlashProfileHCLK", "80"}},
         {}},
        {"program", withSet, {{"FlashVerifySetting", "Verify"}, {"CustomHostProperty", "x"}}, {}},
    };
    for (const Case& c : cases) {
        const PropertyMap properties = tolflash::BuildHostProperties(c.command, c.settings, kSectors);
        for (const auto& [name, value] : c.expected) {
            ASSERT_EQ(properties.count(name), 1u) << c.command << ": " << name;
            EXPECT_EQ(properties.at(name), value) << c.command << ": " << name;
        }
        for (const std::string& name : c.absent) {
            EXPECT_EQ(properties.count(name), 0u) << c.command << ": " << name;
        }
    }
}

TEST(HostPropertiesTest, WrongValuesAreUsageErrorsNamingTheOption) {
    const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
        {{{"verify-setting", "quick"}}, "--verify-setting: expected one of fast, full, none, not 'quick'"},
        {{{"erase-selection", "all"}}, "--erase-selection"},
        {{{"sectors", "0:9"}}, "--sectors: the device has no sector 0:9"},
        {{{"sectors", "0:1-5"}}, "no sector 0:1-5"},
        {{{"sectors", "zero"}}, "--sectors: expected"},
        {{{"range", "0x100"}}, "--range: expected LOW-HIGH"},
        {{{"range", "200-100"}}, "ends before it starts"},
        {{{"crystal", "fast"}}, "--crystal"},
        {{{"profile-rwait", "256"}}, "--profile-rwait: '256' is too large"},
    };
    for (const auto& [values, expected] : cases) {
        const std::string message = UsageFailure("erase", Settings(values));
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

TEST(OptionsFileTest, TheFileFillsSettingsAndPropertiesAndTheCommandLineWins) {
    test_support::TempDirectory directory;
    directory.WriteFile("tolflash.toml",
                        "chip = \"tv5702-r4le\"\nverify-setting = \"full\"\ncrystal = 12.5\notp = true\n"
                        "range = [\"0-FFF\", \"2000-2FFF\"]\n[properties]\nFlashProfileHCLK = 80\n");
    SettingValues settings = tolflash::ReadOptionsFile(directory.Path() + "tolflash.toml");
    EXPECT_EQ(settings.values.at("chip"), "tv5702-r4le");
    EXPECT_EQ(settings.values.at("crystal"), "12.5");
    EXPECT_EQ(settings.values.at("otp"), "1");
    EXPECT_EQ(settings.values.at("range"), "0-FFF,2000-2FFF");
    EXPECT_EQ(settings.properties.at("FlashProfileHCLK"), "80");
    settings.MergeFrom(Settings({{"verify-setting", "none"}, {"otp", "0"}}));
    EXPECT_EQ(settings.values.at("verify-setting"), "none");
    EXPECT_EQ(settings.values.at("otp"), "0");
    EXPECT_EQ(settings.values.at("chip"), "tv5702-r4le");
}

TEST(OptionsFileTest, BadFilesAreUsageErrorsWithFileAndLine) {
    test_support::TempDirectory directory;
    const std::pair<std::string, std::string> cases[] = {
        {"chip = \"a\"\ncolour = \"red\"\n", ":2: unknown option 'colour'"},
        {"otp = \"yes\"\n", ":1: 'otp' takes true or false"},
        {"chip = [1, 2]\n", ":1: 'chip' takes a single value"},
        {"chip = \n", ":1: "},
    };
    for (const auto& [text, expected] : cases) {
        directory.WriteFile("bad.toml", text);
        try {
            tolflash::ReadOptionsFile(directory.Path() + "bad.toml");
            ADD_FAILURE() << text;
        } catch (const tolflash::ToolError& error) {
            EXPECT_EQ(error.Code(), tolflash::ExitCode::kUsageError);
            EXPECT_NE(std::string(error.what()).find("bad.toml" + expected), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
