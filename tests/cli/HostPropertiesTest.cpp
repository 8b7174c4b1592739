// The host properties tolflash hands the plug-in: defaults for every property the plug-in reads, the named
// settings, the sector selection, the options file beneath the command line, and the refusal of names and
// values the plug-in would not read as the user meant.
#include <gtest/gtest.h>

#include "HostPropertyBuilder.h"
#include "OptionsFile.h"
#include "TempDirectory.h"
#include "flashkit/HostProperties.h"
#include "toolkit/ToolError.h"

namespace {

using flashkit::PropertyMap;
using tolflash::SettingLayers;
using tolflash::SettingValues;

// The number "-1" marks an OTP area here and gives the sector its type; other numbers make
// ordinary flash.
FlashSector Sector(const std::string& bank, const std::string& number, uint32_t start, uint32_t length) {
    FlashSector sector;
    sector.sBank = bank;
    sector.sNumber = number;
    sector.sType = number == "-1" ? "Otp" : "Flash";
    sector.uiStartAddress = start;
    sector.uiLength = length;
    return sector;
}

// Bank 0 has sectors 0 to 2 and an OTP area, bank 1 has one sector and bank 7 has two. Banks 2 to
// 6 and anything above 7 do not exist, which the cases with wrong names rely on.
flashkit::DeviceDescription Device() {
    flashkit::DeviceDescription device;
    device.vSectors = {Sector("0", "0", 0x0, 0x8000),       Sector("0", "1", 0x8000, 0x8000),
                       Sector("0", "2", 0x10000, 0x8000),   Sector("0", "-1", 0xF0000000, 0x2000),
                       Sector("1", "0", 0x180000, 0x20000), Sector("7", "0", 0xF0200000, 0x4000),
                       Sector("7", "1", 0xF0204000, 0x4000)};
    return device;
}

// The first map holds named settings such as "range", the second holds host properties under the
// plug-in's own names, as [properties] or --set give them.
SettingValues Settings(std::map<std::string, std::string> values,
                       std::map<std::string, std::string> properties = {}) {
    SettingValues settings;
    settings.values = std::move(values);
    settings.properties = std::move(properties);
    return settings;
}

// Leaves the options file layer empty, so the result depends on these settings and the defaults
// alone.
SettingLayers CommandLine(const SettingValues& settings) {
    SettingLayers layers;
    layers.commandLine = settings;
    return layers;
}

PropertyMap Build(const std::string& command, const SettingLayers& layers) {
    return tolflash::BuildHostProperties(command, layers, Device());
}

// Returns the message of the usage error so that callers can search it. When nothing is thrown it
// records a failure and returns an empty text, which lets the caller's loop go on to its next
// case. Exceptions of other types are not caught here.
std::string UsageFailure(const std::string& command, const SettingLayers& layers) {
    try {
        Build(command, layers);
    } catch (const toolkit::ToolError& error) {
        EXPECT_EQ(error.Code(), toolkit::ExitCode::kUsageError);
        return error.what();
    }
    ADD_FAILURE() << "no usage error";
    return "";
}

TEST(HostPropertiesTest, AProgramLoadHasEveryPropertyThePlugInReads) {
    const PropertyMap properties = Build("program", SettingLayers{});
    for (const char* name :
         {"FlashResetOnConnect", "FlashAutoECCSetting", "FlashProgramVerifyOnly", "FlashEraseSelection",
          "FlashEnableOTP", "FlashVerifySetting", "FlashBlankCheckToggle", "FlashVerboseMode",
          "FlashDiagnostics", "FlashCrystalFreq", "FlashRangeToggle", "FlashRangeAddr", "FlashTimeoutValue",
          "FlashProfilePLL1", "FlashProfilePLL2", "FlashProfileHCLK", "FlashProfileRWAIT",
          "FlashProfileEWAIT", "FlashProfileOutput"}) {
        // Checks presence only; the values that matter for a program load follow below.
        EXPECT_EQ(properties.count(name), 1u) << name;
    }
    EXPECT_EQ(properties.at("FlashEraseSelection"), "Necessary Sectors Only (for Program Load)");
    EXPECT_EQ(properties.at("FlashVerifySetting"), "Fast Verify");
    EXPECT_EQ(properties.at("FlashProgramVerifyOnly"), "0");
    // Every sector is offered, as a debugger offers them, and none is selected for a program load.
    EXPECT_EQ(properties.at("FlashBank0Sector0"), "0");
    // The last sector of the last bank shows that the sector properties reach beyond the first
    // bank.
    EXPECT_EQ(properties.at("FlashBank7Sector1"), "0");
    // An OTP area gets no sector property, so it cannot be selected for erasing by such a name.
    EXPECT_EQ(properties.count("FlashBank0Sector-1"), 0u);
}

// A flash server without options (the simulated chip's) hands the plug-in the built-in defaults: the same
// properties that a GDB proxy or a program load without settings hands it.
TEST(HostPropertiesTest, TheDefaultsAreWhatNoSettingsBuild) {
    // Whole maps are compared, so an additional or missing property fails the test just as a
    // different value does.
    const PropertyMap defaults = flashkit::DefaultHostProperties(Device());
    EXPECT_EQ(defaults, Build("gdb-proxy", SettingLayers{}));
    EXPECT_EQ(defaults, Build("program", SettingLayers{}));
}

TEST(HostPropertiesTest, CommandsAndSettingsChooseTheProperties) {
    struct Case {
        std::string command;
        SettingValues settings;
        // Only the properties listed here are compared; a case says nothing about the others.
        std::map<std::string, std::string> expected;
    };
    // Values are rewritten into the form the plug-in takes. The range "0-7FFF" is read as
    // hexadecimal and becomes "0x00000000-0x00007FFF", the PLL value "0x1F" becomes "1f" without
    // its prefix, and the HCLK value "0x50" becomes the decimal "80". A plain erase selects the
    // sectors, while an erase by range switches range mode on and leaves them unselected. Sector
    // 7:0 starts at 0xF0200000 and is 0x4000 long, so its blank check range ends at 0xF0203FFF.
    const Case cases[] = {
        {"verify", {}, {{"FlashProgramVerifyOnly", "1"}}},
        {"erase",
         {},
         {{"FlashEraseSelection", "Selected Sectors"},
          {"FlashBank0Sector0", "1"},
          {"FlashBank7Sector1", "1"}}},
        {"erase",
         Settings({{"range", "0-7FFF,0x20000-0x3ffff"}}),
         {{"FlashRangeToggle", "1"},
          {"FlashRangeAddr", "0x00000000-0x00007FFF,0x00020000-0x0003FFFF"},
          {"FlashBank0Sector0", "0"}}},
        {"profile",
         Settings({{"sectors", "0:1-2,7:*"}}),
         {{"FlashBank0Sector1", "1"},
          {"FlashBank0Sector2", "1"},
          {"FlashBank7Sector0", "1"},
          {"FlashBank7Sector1", "1"},
          {"FlashBank0Sector0", "0"},
          {"FlashBank1Sector0", "0"}}},
        {"program",
         Settings({{"erase-selection", "selected"}, {"sectors", "1:0"}}),
         {{"FlashEraseSelection", "Selected Sectors"}, {"FlashBank1Sector0", "1"}}},
        // A blank check of sectors checks their address ranges, OTP areas included.
        {"blank-check",
         Settings({{"sectors", "7:0,0:OTP"}}),
         {{"FlashRangeToggle", "1"}, {"FlashRangeAddr", "0xF0200000-0xF0203FFF,0xF0000000-0xF0001FFF"}}},
        {"blank-check", {}, {{"FlashRangeToggle", "0"}}},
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
          {"FlashProfileHCLK", "80"}}},
        {"program",
         Settings({{"verify-setting", "none"}},
                  {{"FlashVerifySetting", "Verify"}, {"FlashBank0Sector2", "1"}}),
         {{"FlashVerifySetting", "Verify"}, {"FlashBank0Sector2", "1"}}},
    };
    for (const Case& c : cases) {
        const PropertyMap properties = Build(c.command, CommandLine(c.settings));
        for (const auto& [name, value] : c.expected) {
            // Ends the test when the property is missing, since at() on the next line would
            // otherwise throw without naming the case.
            ASSERT_EQ(properties.count(name), 1u) << c.command << ": " << name;
            EXPECT_EQ(properties.at(name), value) << c.command << ": " << name;
        }
    }
}

// Built-in defaults < options file (named keys, then [properties]) < command-line flags < --set, for every
// named option that sets a property.
TEST(HostPropertiesTest, TheCommandLineBeatsTheOptionsFileSettingBySetting) {
    // The file's value and the command line's value must lead to different property values, or a
    // case could not tell which layer won.
    struct Case {
        std::string setting;
        std::string fileValue;
        std::string commandLineValue;
        std::string property;
        std::string expected;
    };
    // The two "sectors" rows show that the command line replaces the file's selection and does not
    // add to it: with 0:0 in the file and 0:1 on the command line, sector 0 must be "0" and sector
    // 1 "1". A merged selection would leave both at "1".
    const Case cases[] = {
        {"reset-on-connect", "1", "0", "FlashResetOnConnect", "0"},
        {"auto-ecc", "1", "0", "FlashAutoECCSetting", "0"},
        {"verify-only", "1", "0", "FlashProgramVerifyOnly", "0"},
        {"otp", "1", "0", "FlashEnableOTP", "0"},
        {"blank-check", "0", "1", "FlashBlankCheckToggle", "1"},
        {"verbose", "1", "0", "FlashVerboseMode", "0"},
        {"diagnostics", "1", "0", "FlashDiagnostics", "0"},
        {"erase-selection", "selected", "necessary", "FlashEraseSelection",
         "Necessary Sectors Only (for Program Load)"},
        {"verify-setting", "none", "full", "FlashVerifySetting", "Verify"},
        {"crystal", "12.5", "16", "FlashCrystalFreq", "16"},
        {"timeout", "20", "30", "FlashTimeoutValue", "30"},
        {"profile-pll1", "0x10", "0x20", "FlashProfilePLL1", "20"},
        {"profile-pll2", "0x10", "0x20", "FlashProfilePLL2", "20"},
        {"profile-hclk", "40", "60", "FlashProfileHCLK", "60"},
        {"profile-rwait", "2", "3", "FlashProfileRWAIT", "3"},
        {"profile-ewait", "2", "3", "FlashProfileEWAIT", "3"},
        {"profile-report", "a.txt", "b.txt", "FlashProfileOutput", "b.txt"},
        {"range", "0-FFF", "1000-1FFF", "FlashRangeAddr", "0x00001000-0x00001FFF"},
        {"sectors", "0:0", "0:1", "FlashBank0Sector0", "0"},
        {"sectors", "0:0", "0:1", "FlashBank0Sector1", "1"},
    };
    for (const Case& c : cases) {
        // The file's named key and the file's [properties] both lose to the command line's named setting...
        SettingLayers named;
        named.sFileName = "tolflash.toml";
        named.file = Settings({{c.setting, c.fileValue}});
        named.commandLine = Settings({{c.setting, c.commandLineValue}});
        EXPECT_EQ(Build("program", named).at(c.property), c.expected) << c.setting << " (file key)";

        // The [properties] entry needs the value in the plug-in's form, so it is taken from a
        // build with the file's value as a named setting. For "profile-pll1" the file's "0x10"
        // becomes "10" this way. The command line's setting is kept from the copied layers.
        SettingLayers property = named;
        property.file = Settings(
            {}, {{c.property,
                  Build("program", CommandLine(Settings({{c.setting, c.fileValue}}))).at(c.property)}});
        EXPECT_EQ(Build("program", property).at(c.property), c.expected) << c.setting << " ([properties])";

        // ... and --set beats the named setting.
        SettingLayers set = named;
        // Uses the same converted value that has just lost as a file property. With
        // "reset-on-connect" the named setting asks for "0" and --set for "1", so the result must
        // be "1".
        set.commandLine.properties[c.property] = property.file.properties.at(c.property);
        EXPECT_EQ(Build("program", set).at(c.property), property.file.properties.at(c.property))
            << c.setting << " (--set)";
    }
}

// Each message must point at the option, --set or the file section the value came from, since the
// same property can be set through several of them.
TEST(HostPropertiesTest, WrongNamesAndValuesAreUsageErrorsNamingTheirSource) {
    struct Case {
        SettingValues settings;
        std::string expected;
    };
    // The sector list 0:1-5 is refused as a whole although sectors 1 and 2 exist. Raw properties
    // are held to the plug-in's own form: "0x50" is accepted and converted for the named HCLK
    // setting, but refused for FlashProfileHCLK. Whether a sector property is known depends on the
    // device, so FlashBank9Sector0 is refused here. Range mode without an address range is an
    // error too.
    const Case cases[] = {
        {Settings({{"verify-setting", "quick"}}),
         "--verify-setting: expected one of fast, full, none, not 'quick'"},
        {Settings({{"erase-selection", "all"}}), "--erase-selection"},
        {Settings({{"sectors", "0:9"}}), "--sectors: the device has no sector 0:9"},
        {Settings({{"sectors", "0:1-5"}}), "no sector 0:1-5"},
        {Settings({{"sectors", "zero"}}), "--sectors: expected"},
        {Settings({{"sectors", "0:OTP"}}), "--sectors 0:OTP: OTP areas cannot be erased or profiled"},
        {Settings({{"sectors", "0:0"}, {"range", "0-FF"}}), "--sectors and --range exclude each other"},
        {Settings({{"range", "0x100"}}), "--range: expected LOW-HIGH, not '0x100'"},
        {Settings({{"range", "200-100"}}), "ends before it starts"},
        {Settings({{"crystal", "fast"}}), "--crystal"},
        {Settings({{"profile-rwait", "256"}}), "--profile-rwait: '256' is too large"},
        {Settings({}, {{"FlashVerifySetting", "bogus"}}),
         "--set: FlashVerifySetting takes \"Verify\", \"Fast Verify\", \"None\", not 'bogus'"},
        {Settings({}, {{"FlashVerifySeting", "Verify"}}),
         "--set: unknown host property 'FlashVerifySeting'; did you mean FlashVerifySetting?"},
        {Settings({}, {{"FlashBank9Sector0", "1"}}), "--set: unknown host property 'FlashBank9Sector0'"},
        {Settings({}, {{"FlashEnableOTP", "true"}}), "--set: FlashEnableOTP takes \"1\", \"0\", not 'true'"},
        {Settings({}, {{"FlashTimeoutValue", "abc"}}), "--set: FlashTimeoutValue: 'abc' is not a number"},
        {Settings({}, {{"FlashTimeoutValue", "100000000"}}), "FlashTimeoutValue: '100000000' is too large"},
        {Settings({}, {{"FlashProfileHCLK", "0x50"}}), "FlashProfileHCLK takes a decimal number"},
        {Settings({}, {{"FlashRangeAddr", "0x0-0xZZ"}, {"FlashRangeToggle", "1"}}),
         "--set: FlashRangeAddr: '0xZZ' is not a number"},
        {Settings({}, {{"FlashRangeToggle", "1"}}), "range mode (FlashRangeToggle = 1) needs at least one"},
        {Settings({}, {{"FlashCrystalFreq", "16MHz"}}), "FlashCrystalFreq takes a frequency in MHz"},
    };
    for (const Case& c : cases) {
        // The command matters for the OTP case: "erase" refuses 0:OTP, whereas a blank check
        // accepts it. The expected text is searched for within the message, so the rest of the
        // wording may change.
        const std::string message = UsageFailure("erase", CommandLine(c.settings));
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
    // The same kind of mistake in the options file must be reported with the file's name and its
    // section instead of --set.
    SettingLayers file;
    file.sFileName = "project.toml";
    file.file = Settings({}, {{"FlashEnableOTP", "yes"}});
    EXPECT_NE(UsageFailure("program", file).find("project.toml: [properties]: FlashEnableOTP takes"),
              std::string::npos);
}

TEST(OptionsFileTest, TheFileFillsSettingsAndProperties) {
    test_support::TempDirectory directory;
    // The values are a string, a float, a boolean, an array and an integer, to cover how each is
    // turned into text.
    directory.WriteFile("tolflash.toml",
                        "chip = \"tv5702-r4le\"\nverify-setting = \"full\"\ncrystal = 12.5\notp = true\n"
                        "range = [\"0-FFF\", \"2000-2FFF\"]\n[properties]\nFlashProfileHCLK = 80\n");
    // The file name is appended directly, so Path() has to end in a separator.
    const SettingValues settings = tolflash::ReadOptionsFile(directory.Path() + "tolflash.toml");
    EXPECT_EQ(settings.values.at("chip"), "tv5702-r4le");
    // Settings are kept as text whatever their type in the file: the float stays "12.5", true
    // becomes "1", and the array is joined with commas into the same form that --range takes.
    EXPECT_EQ(settings.values.at("crystal"), "12.5");
    EXPECT_EQ(settings.values.at("otp"), "1");
    EXPECT_EQ(settings.values.at("range"), "0-FFF,2000-2FFF");
    EXPECT_EQ(settings.properties.at("FlashProfileHCLK"), "80");
}

TEST(OptionsFileTest, BadFilesAreUsageErrorsWithFileAndLine) {
    test_support::TempDirectory directory;
    // The expected text starts right after the file name, so the line number is checked as well.
    // The unknown key stands on the second line to show that lines are counted. For the missing
    // value only the position is compared, not the description of the syntax error.
    const std::pair<std::string, std::string> cases[] = {
        {"chip = \"a\"\ncolour = \"red\"\n", ":2: unknown option 'colour'"},
        {"otp = \"yes\"\n", ":1: 'otp' takes true or false"},
        {"chip = [1, 2]\n", ":1: 'chip' takes a single value"},
        {"chip = \n", ":1: "},
    };
    for (const auto& [text, expected] : cases) {
        // The cases share one file name, so each must replace the previous text for its own error
        // to appear.
        directory.WriteFile("bad.toml", text);
        try {
            tolflash::ReadOptionsFile(directory.Path() + "bad.toml");
            // Reached only when the bad file was accepted; it names the text and lets the
            // remaining cases run.
            ADD_FAILURE() << text;
        } catch (const toolkit::ToolError& error) {
            EXPECT_EQ(error.Code(), toolkit::ExitCode::kUsageError);
            EXPECT_NE(std::string(error.what()).find("bad.toml" + expected), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
