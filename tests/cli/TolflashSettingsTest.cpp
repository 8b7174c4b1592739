// What the user says reaches the plug-in as meant, or the run is refused before the target is touched: the
// precedence of the options file and the command line, checked values, commands that would select nothing,
// and the command line's own answers (help, version, JSON usage errors).
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::RunTolflash;
using cli_test::ToolRun;

// Checks how settings travel from the options file and the command line into a run. A load whose
// options file and command line disagree shows in the summary and the read-back which side won.
// Bad or empty selections must end with exit code 2 and no state file. Further tests look at the
// scope of a blank check, and at help, version and usage errors, which go through RunTolflash
// directly.
class TolflashSettingsTest : public cli_test::ToolFixture {};

// OTP cannot be erased: the command line's --no-otp must win over an options file that switches it on, and
// --verify-setting over the file's FlashVerifySetting.
TEST_F(TolflashSettingsTest, TheCommandLineBeatsTheOptionsFilesProperties) {
    m_directory.WriteFile("tolflash.toml",
                          "[properties]\nFlashEnableOTP = \"1\"\nFlashVerifySetting = \"None\"\n");
    // The type 04 records set the upper half of the address: first 0xF000, then 0. The same four
    // bytes 01 02 03 04 thus go to the OTP area at 0xF0000000 and to ordinary flash at 0.
    m_directory.WriteFile("image.hex",
                          ":02000004F0000A\n:0400000001020304F2\n:020000040000FA\n:0400000001020304F2\n"
                          ":00000001FF\n");
    const ToolRun run =
        Run({"program", Path("image.hex"), "--no-otp", "--verify-setting", "full", "--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    EXPECT_TRUE(Contains(run.sOut, "programmed 4 bytes in")) << run.sOut;
    // Each half of this text proves one override: "verified" that the file's "None" lost, and the
    // skipped OTP bytes that its FlashEnableOTP did.
    EXPECT_TRUE(Contains(run.sOut, ", verified, 4 bytes of OTP data skipped")) << run.sOut;
    EXPECT_EQ(ReadBack(0xF0000000, 4), std::string(4, '\xFF'));
    EXPECT_EQ(ReadBack(0, 4), std::string("\x01\x02\x03\x04"));
}

TEST_F(TolflashSettingsTest, ValuesThePlugInWouldMisreadAreRefused) {
    const std::string hex = kExamples + "blinky.hex";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The misspelt property name is deliberate and must draw a suggestion. The range
    // 0x20001-0x20002 lies inside a sector and contains neither its first nor its last address, so
    // it selects nothing. In the last case --set switches off the one sector that --sectors had
    // chosen.
    const Case cases[] = {
        {{"program", hex, "--set", "FlashVerifySetting=bogus"}, "FlashVerifySetting takes \"Verify\""},
        {{"program", hex, "--set", "FlashVerifySeting=Verify"}, "did you mean FlashVerifySetting?"},
        {{"profile", "--set", "FlashTimeoutValue=abc"}, "FlashTimeoutValue: 'abc' is not a number"},
        {{"erase", "--range", "0x20001-0x20002"}, "select no sector"},
        {{"erase", "--sectors", "0:OTP"}, "OTP areas cannot be erased"},
        {{"erase", "--sectors", "0:0", "--set", "FlashBank0Sector0=0"}, "erase: no sector is selected"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--fresh");
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.message)) << run.sErr;
        EXPECT_FALSE(boost::filesystem::exists(State())) << c.message << ": the state file was written";
    }
}

TEST_F(TolflashSettingsTest, BlankCheckOfSectorsChecksExactlyThoseSectors) {
    m_directory.WriteFile("data.bin", std::string(16, '\x11'));
    // The data goes into sector 1 of bank 7, so a check of sector 0 alone passes and one of
    // sectors 0 to 1 fails at this address.
    ASSERT_EQ(Run({"program", Path("data.bin"), "--base", "0xF0204000", "--fresh"}).exitCode, 0);
    const ToolRun clean = Run({"blank-check", "--sectors", "7:0"});
    EXPECT_EQ(clean.exitCode, 0) << clean.sErr;
    EXPECT_TRUE(Contains(clean.sOut, "blank check passed in")) << clean.sOut;
    EXPECT_TRUE(Contains(clean.sOut, "(1 range checked)")) << clean.sOut;
    const ToolRun dirty = Run({"blank-check", "--sectors", "7:0-1"});
    EXPECT_EQ(dirty.exitCode, 4) << dirty.sErr;
    EXPECT_TRUE(Contains(dirty.sErr, "Error during Blank Check @ address 0xF0204000")) << dirty.sErr;
    // OTP areas can be checked for blankness, although erase refuses them.
    EXPECT_EQ(Run({"blank-check", "--sectors", "0:OTP"}).exitCode, 0);
}

TEST_F(TolflashSettingsTest, TheCommandLineAnswersForItself) {
    const ToolRun version = RunTolflash({"--version"}, m_directory.Path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(Contains(version.sOut, "tolflash 1.")) << version.sOut;

    const ToolRun help = RunTolflash({"erase", "--help"}, m_directory.Path());
    EXPECT_EQ(help.exitCode, 0);
    // These options mean nothing to erase, so its help must not offer them.
    for (const char* option : {"--format", "--base", "--block-size", "--verify-setting"}) {
        EXPECT_FALSE(Contains(help.sOut, option)) << option;
    }
    EXPECT_TRUE(Contains(help.sOut, "erases every sector whose first or last address lies in a range"))
        << help.sOut;

    // The image need not exist, since the unknown option ends the run before any file matters.
    // With --json even a usage error goes to standard output as an object, and standard error
    // stays empty for scripts that read both.
    const ToolRun json =
        RunTolflash({"program", "image.hex", "--json", "--no-such-option"}, m_directory.Path());
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_EQ(json.sErr, "");
    const nlohmann::json result = nlohmann::json::parse(json.sOut);
    EXPECT_EQ(result.at("ok"), false);
    EXPECT_EQ(result.at("exitCode"), 2);
    EXPECT_EQ(result.at("command"), "program");
    EXPECT_TRUE(Contains(result.at("error").get<std::string>(), "--no-such-option")) << json.sOut;
}

TEST_F(TolflashSettingsTest, AnImageThatIsADirectoryIsSaidToBeOne) {
    const ToolRun run = Run({"program", m_directory.Path()});
    // The path exists but cannot serve as an image, so this is exit code 3 and not a usage error.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(Contains(run.sErr, "is a directory")) << run.sErr;
}

TEST_F(TolflashSettingsTest, ThePhaseTitlesReadOnce) {
    const ToolRun run = Run({"profile", "--sectors", "0:0", "--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.sErr;
    EXPECT_TRUE(Contains(run.sOut, "Profiling sectors...\n")) << run.sOut;
    // A title that already ends in dots must not get a second set when it is printed.
    EXPECT_FALSE(Contains(run.sOut, "... ...")) << run.sOut;
}

}  // namespace
