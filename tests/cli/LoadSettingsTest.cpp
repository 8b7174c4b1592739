// What program and verify read from their settings: the usage errors in the order a user meets them, each
// naming where the value came from, the defaults, and the refusals of --keep-unwritten in their order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commands/LoadChecks.h"
#include "commands/LoadSettings.h"
#include "toolkit/ToolError.h"

namespace {

using tolflash::LoadMode;
using tolflash::LoadSettings;
using tolflash::SettingValues;
using tolflash::Target;
using toolkit::ToolError;

// Leaves the origins empty, so errors name a value by its option, such as --block-size; a test
// that wants another origin adds it afterwards.
SettingValues Values(const std::map<std::string, std::string>& values) {
    SettingValues settings;
    settings.values = values;
    return settings;
}

// The text of the usage error `read` throws; "" when it throws none.
template <typename Read>
std::string UsageErrorOf(Read&& read) {
    // A ToolError with another exit code fails the test but still yields its text, so the caller's
    // comparison shows what was thrown. Other exception types pass through and end the test.
    try {
        read();
    } catch (const ToolError& error) {
        EXPECT_EQ(error.Code(), toolkit::ExitCode::kUsageError) << error.what();
        return error.what();
    }
    return "";
}

TEST(LoadSettingsTest, BadValuesAreRefusedInTheOrderAUserMeetsThem) {
    struct Case {
        std::map<std::string, std::string> values;
        const char* command;
        std::string error;
    };
    // The first three cases mend one fault at a time, so each error shows which check comes next:
    // block size, then join gap, then reset. They also fix the join gap's limit: 0x100001 is too
    // large, while 0x100000 gets past that check to the error about --reset.
    const Case cases[] = {
        {{{"block-size", "0"}, {"join-gap", "0x100001"}, {"reset", "later"}},
         "program",
         "--block-size: must be at least 1"},
        {{{"block-size", "16"}, {"join-gap", "0x100001"}, {"reset", "later"}},
         "program",
         "--join-gap: '0x100001' is too large"},
        {{{"join-gap", "0x100000"}, {"reset", "later"}},
         "program",
         "--reset: expected run, halt or none, not 'later'"},
        // verify resets nothing, so it leaves --reset alone.
        {{{"reset", "later"}}, "verify", ""},
        {{{"block-size", "many"}}, "verify", "--block-size: 'many' is not a number"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(UsageErrorOf([&] { tolflash::ReadLoadSettings(test.command, Values(test.values)); }),
                  test.error)
            << test.command;
    }
    // The image's format and base are read before the image, the format first.
    EXPECT_EQ(UsageErrorOf([] {
                  tolflash::ReadImageRequest("a.bin", Values({{"format", "coff"}, {"base", "x"}}));
              }),
              "--format: expected elf, hex, srec or bin, not 'coff'");
    // A value of the options file is named by its place there.
    SettingValues fromFile = Values({{"block-size", "0"}});
    // The origin takes the place of "--block-size" at the front of the message; the rest of the
    // text is the same as for a value from the command line.
    fromFile.origins["block-size"] = "tolflash.toml:2: block-size";
    EXPECT_EQ(UsageErrorOf([&] { tolflash::ReadLoadSettings("program", fromFile); }),
              "tolflash.toml:2: block-size: must be at least 1");
}

TEST(LoadSettingsTest, DefaultsLeaveTheChoicesToTheTargetAndResetOnlyBehindAGdbServer) {
    // Without any settings the optional values stay unset rather than zero, which keeps "not
    // given" apart from a given 0.
    const LoadSettings plain = tolflash::ReadLoadSettings("program", Values({}));
    EXPECT_FALSE(plain.blockSize);
    EXPECT_FALSE(plain.joinGap);
    EXPECT_FALSE(plain.reset);
    EXPECT_TRUE(plain.bSkipUnchanged);
    EXPECT_FALSE(plain.bKeepUnwritten);
    EXPECT_FALSE(plain.layoutSvg);

    // A gdb setting turns the missing reset into a halt. An explicit "none" overrides that default
    // and gives the same empty value as no reset at all, and verify stays without a reset even
    // behind a server.
    EXPECT_EQ(tolflash::ReadLoadSettings("program", Values({{"gdb", "board:3333"}})).reset,
              Target::ResetMode::kHalt);
    EXPECT_EQ(tolflash::ReadLoadSettings("program", Values({{"gdb", "board:3333"}, {"reset", "none"}})).reset,
              std::nullopt);
    EXPECT_EQ(tolflash::ReadLoadSettings("program", Values({{"reset", "run"}})).reset,
              Target::ResetMode::kRun);
    EXPECT_EQ(tolflash::ReadLoadSettings("verify", Values({{"gdb", "board:3333"}})).reset, std::nullopt);

    const LoadSettings given = tolflash::ReadLoadSettings("program", Values({{"block-size", "0x400"},
                                                                             {"join-gap", "0"},
                                                                             {"skip-unchanged", "0"},
                                                                             {"layout-svg", "map.svg"}}));
    EXPECT_EQ(given.blockSize, 0x400u);
    // A given 0 must arrive as a value: an unset optional would not compare equal to 0u, so this
    // tells a join gap of zero from one left to the target.
    EXPECT_EQ(given.joinGap, 0u);
    EXPECT_FALSE(given.bSkipUnchanged);
    EXPECT_EQ(given.layoutSvg, "map.svg");

    const auto request =
        tolflash::ReadImageRequest("a.bin", Values({{"format", "bin"}, {"base", "0x20000"}}));
    EXPECT_EQ(request.sPath, "a.bin");
    EXPECT_EQ(request.format, image::ImageFormat::kBinary);
    EXPECT_EQ(request.base, 0x20000u);
}

TEST(LoadSettingsTest, KeepUnwrittenNeedsAProgramLoadOutsideRangeModeThatErasesTheTouchedSectors) {
    struct Case {
        bool verifyOnly;
        bool rangeMode;
        bool necessarySectorsOnly;
        std::string error;
    };
    // The modes overlap on purpose, to fix which refusal wins. The first case is verify-only and
    // also in range mode, yet must get the verify-only message; the second also lacks the
    // necessary-sectors erase, yet must get the range-mode one. The third fails on the erase
    // selection alone, and the last meets all three conditions.
    const Case cases[] = {
        {true, true, false, "--keep-unwritten is for loads that program; a verify-only load erases nothing"},
        {false, true, false,
         "--keep-unwritten does not work in range mode: the ranges would leave out the bytes it keeps"},
        {false, false, false,
         "--keep-unwritten needs the erase of the sectors the load touches (--erase-selection necessary)"},
        {false, false, true, ""},
    };
    LoadSettings keeping;
    keeping.bKeepUnwritten = true;
    for (const Case& test : cases) {
        // Made anew for every case, so no flag carries over from the one before.
        LoadMode mode;
        mode.bVerifyOnly = test.verifyOnly;
        mode.bRangeMode = test.rangeMode;
        mode.bNecessarySectorsOnly = test.necessarySectorsOnly;
        EXPECT_EQ(UsageErrorOf([&] { tolflash::CheckKeepUnwritten(keeping, mode); }), test.error);
        // The same modes must pass when keeping was not asked for, since default settings have
        // bKeepUnwritten off; otherwise ordinary verify and range-mode loads would be refused.
        EXPECT_EQ(UsageErrorOf([&] { tolflash::CheckKeepUnwritten(LoadSettings{}, mode); }), "");
    }
}

}  // namespace
