// tolflash driven as a user drives it: the built binary, the built plug-in and the simulated chips. Each test
// works in a fresh directory with its own state files, so no test sees another's flash.
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::RunTolflash;
using cli_test::ToolRun;

// The helper is a member so that it can use Run and Path of the test's own directory. It returns
// void because the ASSERT macros need that; a failed ASSERT leaves only the helper, so the calling
// test still goes on to its next chip.
class TolflashTest : public cli_test::ToolFixture {
  protected:
    void ProgramEveryFormatAndReadBack(const std::string& chip);
};

// Programs the example in each format into the chip, then reads and verifies it in later runs.
void TolflashTest::ProgramEveryFormatAndReadBack(const std::string& chip) {
    // The raw binary is the reference for all four formats: each of them must leave these same
    // bytes from address 0 on.
    const std::string expected = ReadWholeFile(kExamples + "blinky.bin");
    // The length recurs below as a literal in the expected message and in the read command, so an
    // example rebuilt to another size stops here with a clear cause.
    ASSERT_EQ(expected.size(), 240u);
    // The example is built for big-endian data: the little-endian chip takes its ELF file only when forced
    // (the other formats carry no byte order).
    const std::string elfOption = chip == "tv5702-r4le" ? "--force" : "--no-force";
    // Each entry is an image path followed by the options that image needs. The raw binary carries
    // no addresses, hence its --base.
    const std::vector<std::vector<std::string>> images = {{kExamples + "blinky.elf", elfOption},
                                                          {kExamples + "blinky.hex"},
                                                          {kExamples + "blinky.srec"},
                                                          {kExamples + "blinky.bin", "--base", "0"}};
    for (const std::vector<std::string>& image : images) {
        const std::string name = chip + " " + image[0];
        // Without --fresh the chip would still hold the same bytes from the previous format, and
        // the read-back could match even if this format had programmed nothing.
        std::vector<std::string> program = {"program", "--chip", chip, "--fresh"};
        program.insert(program.end(), image.begin(), image.end());
        const ToolRun programmed = Run(program);
        ASSERT_EQ(programmed.exitCode, 0) << name << "\n" << programmed.sOut << programmed.sErr;
        EXPECT_TRUE(Contains(programmed.sOut, "programmed 240 bytes in")) << name << programmed.sOut;
        EXPECT_TRUE(Contains(programmed.sOut, "erased 1 sector, ")) << name << programmed.sOut;
        EXPECT_TRUE(Contains(programmed.sOut, ", verified\n")) << name << programmed.sOut;

        // No --fresh from here on: these are separate runs that must find the flash kept by the
        // program run. back.bin is reused by each format, so the exit code is asserted before the
        // file is compared; otherwise a failed read could leave the previous format's copy to be
        // accepted.
        const ToolRun read = Run({"read", "--chip", chip, "0x0", "240", Path("back.bin")});
        ASSERT_EQ(read.exitCode, 0) << name << read.sErr;
        EXPECT_EQ(ReadWholeFile(Path("back.bin")), expected) << name;
        // The verify run parses the image again and therefore needs the same --base or --force as
        // the program run.
        std::vector<std::string> verify = {"verify", "--chip", chip};
        verify.insert(verify.end(), image.begin(), image.end());
        EXPECT_EQ(Run(verify).exitCode, 0) << name;
    }
}

TEST_F(TolflashTest, ProgramsEveryFormatIntoEveryCoreAndALaterRunSeesTheFlash) {
    for (const std::string chip : {"tv5701-r4be", "tv5702-r4le", "tv5703-m3be"}) {
        ProgramEveryFormatAndReadBack(chip);
    }
}

TEST_F(TolflashTest, AVerifyFailureHasItsExitCodeAndNamesTheBlock) {
    // With --fresh the flash is blank, so the comparison fails. The block named is the whole
    // image: 0xF0 is its 240 bytes.
    const ToolRun run = Run({"verify", "--fresh", kExamples + "blinky.hex"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(Contains(run.sErr, "verifying 0xF0 bytes at 0x00000000: Flash verification failed"))
        << run.sErr;
}

TEST_F(TolflashTest, EraseAndBlankCheckWorkOnTheKeptFlash) {
    // Only this first run uses --fresh; the later ones work one after another on the flash it
    // leaves, so their order matters.
    ASSERT_EQ(Run({"program", "--fresh", kExamples + "blinky.elf"}).exitCode, 0);
    // The image starts at address 0, so the first address checked is already not blank.
    const ToolRun notBlank = Run({"blank-check"});
    EXPECT_EQ(notBlank.exitCode, 4);
    EXPECT_TRUE(Contains(notBlank.sErr, "Error during Blank Check @ address 0x00000000")) << notBlank.sErr;

    // The selection reads bank:sectors, so 0:0-1 is sectors 0 and 1 of bank 0. Both are erased
    // although the image lies in the first alone.
    const ToolRun erased = Run({"erase", "--sectors", "0:0-1"});
    EXPECT_EQ(erased.exitCode, 0) << erased.sErr;
    EXPECT_TRUE(Contains(erased.sOut, "erased 2 sectors in")) << erased.sOut;
    // Run without --fresh on purpose: a fresh flash would be blank even if the erase had done
    // nothing.
    EXPECT_EQ(Run({"blank-check"}).exitCode, 0);
}

TEST_F(TolflashTest, JsonResultsParseForSuccessAndFailure) {
    const ToolRun success = Run({"program", "--fresh", "--json", kExamples + "blinky.srec"});
    ASSERT_EQ(success.exitCode, 0) << success.sErr;
    // The parser throws on text around the object, so this also proves that no progress line gets
    // into standard output with --json.
    const nlohmann::json result = nlohmann::json::parse(success.sOut);
    EXPECT_EQ(result.at("command"), "program");
    EXPECT_EQ(result.at("ok"), true);
    EXPECT_EQ(result.at("bytes"), 240);
    EXPECT_EQ(result.at("erasedSectors"), 1);
    EXPECT_EQ(result.at("verified"), true);
    EXPECT_GT(result.at("hostCalls").get<int>(), 0);

    // With --json a failure is reported in the object on standard output and standard error stays
    // empty. The exitCode inside the object must equal that of the process.
    const ToolRun failure = Run({"program", "--json", "--chip", "no-such-chip", kExamples + "blinky.srec"});
    EXPECT_EQ(failure.exitCode, 3);
    EXPECT_EQ(failure.sErr, "");
    const nlohmann::json failed = nlohmann::json::parse(failure.sOut);
    EXPECT_EQ(failed.at("ok"), false);
    EXPECT_EQ(failed.at("exitCode"), 3);
    EXPECT_TRUE(Contains(failed.at("error").get<std::string>(), "unknown chip 'no-such-chip'"));
}

TEST_F(TolflashTest, ProgressIsABarOnATerminalAndPlainLinesInAPipe) {
    // This call does not go through the fixture's Run, so it names the state file itself.
    const ToolRun terminal = cli_test::RunTolflashOnTerminal(
        {"erase", "--sectors", "7:*", "--state", State()}, m_directory.Path());
    EXPECT_EQ(terminal.exitCode, 0) << terminal.sOut;
    // On a terminal the bar is redrawn in place by a carriage return. Both output streams share
    // the terminal, so the bar is looked for in sOut.
    EXPECT_TRUE(Contains(terminal.sOut, "\rErasing Flash        [")) << terminal.sOut;
    EXPECT_TRUE(Contains(terminal.sOut, "[########################] 100%  done in")) << terminal.sOut;
    EXPECT_TRUE(Contains(terminal.sOut, "erased 16 sectors in")) << terminal.sOut;

    // In a pipe a carriage return would spoil a log, so none may appear: the phase gets a line at
    // its start, lines for its sectors and a line at its end.
    const ToolRun pipe = Run({"erase", "--sectors", "7:*"});
    EXPECT_FALSE(Contains(pipe.sOut, "\r")) << pipe.sOut;
    EXPECT_TRUE(Contains(pipe.sOut, "Erasing Flash ...\n  Erasing Bank 7, Sector 0 (")) << pipe.sOut;
    EXPECT_TRUE(Contains(pipe.sOut, "Erasing Flash: done in")) << pipe.sOut;

    // --quiet empties standard output on success, which leaves the exit code as the result.
    const ToolRun quiet = Run({"erase", "--sectors", "7:*", "--quiet"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.sOut, "");
}

TEST_F(TolflashTest, BadInputIsRefusedByNameAndNothingReachesTheTarget) {
    m_directory.WriteFile("overlap.hex", ":0400000001020304F2\n:0400020009090909D6\n:00000001FF\n");
    // The record announces four data bytes and holds them, but ends before its checksum byte.
    m_directory.WriteFile("broken.hex", ":0400000001020304\n");
    m_directory.WriteFile("verify.toml", "chip = \"tv5701-r4be\"\nverify-setting = \"fulll\"\n");
    m_directory.WriteFile("crystal.toml", "crystal = \"fast\"\n");
    m_directory.WriteFile("sectors.toml", "\nsectors = [\"0:1\", \"0:99\"]\n");
    const std::string hex = kExamples + "blinky.hex";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Exit code 2 stands for wrong arguments or option values, 3 for an image, chip, plug-in or
    // tree that cannot be used. In the second case 240 bytes from 0x002FFF80 would end at
    // 0x0030006F: the first 128 fit, and the message names 0x00300000, the first byte outside, not
    // the start of the image.
    const Case cases[] = {
        {{"program", kExamples + "blinky.bin", "--base", "0x10000000"},
         3,
         "blinky.bin: data at 0x10000000 lies outside flash"},
        {{"program", kExamples + "blinky.bin", "--base", "0x002FFF80"},
         3,
         "data at 0x00300000 lies outside flash"},
        {{"program", Path("overlap.hex")}, 3, "overlap.hex: 2: data at 0x00000002 overlaps"},
        {{"program", Path("broken.hex")}, 3, "broken.hex: 1: "},
        {{"program", Path("missing.elf")}, 3, "missing.elf: no such image file"},
        {{"info", "--options", m_directory.Path()}, 2, "is a directory, not an options file"},
        {{"program", hex, "--chip", "tv9999"}, 3, "unknown chip 'tv9999'; the shipped chips are tv5701-r4be"},
        {{"program", hex, "--chip", "unknown-device"},
         3,
         "describes no device that matches the target unknown-device"},
        {{"program", hex, "--plugin", Path("nothing.so")}, 3, "nothing.so: cannot load the plug-in"},
        {{"program", hex, "--tree", m_directory.Path()},
         3,
         "configuration tree not found: " + m_directory.Path()},
        {{"program", kExamples + "blinky.bin"}, 2, "blinky.bin: a raw binary image needs --base ADDRESS"},
        {{"program", hex, "--verify-setting", "sometimes"},
         2,
         "--verify-setting: expected one of fast, full, none"},
        {{"info", "--chip", m_directory.Path()}, 3, m_directory.Path() + ": is a directory, not a chip file"},
        // A bad value of the options file is named by the file, its line and its key.
        {{"program", hex, "--options", Path("verify.toml")},
         2,
         "verify.toml:2: verify-setting: expected one of fast, full, none, not 'fulll'"},
        {{"erase", "--options", Path("crystal.toml")},
         2,
         "crystal.toml:1: crystal: FlashCrystalFreq takes a frequency in MHz, not 'fast'"},
        {{"erase", "--options", Path("sectors.toml")},
         2,
         "sectors.toml:2: sectors: the device has no sector 0:99"},
    };
    // The cases share one directory, so a state file written by one case would make the later ones
    // fail as well; the first failure is the one to look at.
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--fresh");
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, "tolflash: error: ")) << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.message)) << run.sErr;
        EXPECT_FALSE(boost::filesystem::exists(State())) << c.message << ": the state file was written";
    }
}

// The check that an image lies in flash looks at every byte: an image running out of an area that ends in the
// middle of a 4 KiB page (the OTP correction bytes end at 0xF00407FF) is refused, naming the first byte
// outside, before the erase of the selected sectors.
TEST_F(TolflashTest, ImageRunningPastAnAreaEndingMidPageIsRefusedBeforeAnythingIsErased) {
    // Gives sector 0 known contents, which the last check uses to show that no erase took place.
    ASSERT_EQ(Run({"program", kExamples + "blinky.hex", "--fresh"}).exitCode, 0);
    // The data runs from 0xF0040700 to 0xF004080F: 256 bytes lie inside the area and 16 behind it.
    // All of them share the page at 0xF0040000, so a check made page by page would let the image
    // through.
    m_directory.WriteFile("otp.hex", cli_test::IntelHex({{0xF0040700, 0x110}}));
    // Sector 0:0 has nothing to do with the image's addresses. It is selected because an erase
    // that ran before the range check would wipe the contents programmed above.
    const ToolRun run =
        Run({"program", Path("otp.hex"), "--otp", "--erase-selection", "selected", "--sectors", "0:0"});
    EXPECT_EQ(run.exitCode, 3) << run.sErr;
    EXPECT_TRUE(Contains(run.sErr, "otp.hex: data at 0xF0040800 lies outside flash")) << run.sErr;
    // Comparing inside EXPECT_TRUE makes a failure print the short message instead of 240 raw
    // bytes.
    EXPECT_TRUE(ReadBack(0, 240) == ReadWholeFile(kExamples + "blinky.bin")) << "sector 0 was erased";
}

TEST_F(TolflashTest, UsageErrorsAndHelp) {
    EXPECT_EQ(Run({"program"}).exitCode, 2);
    // No image.hex exists here, yet the code is 2 and not the 3 of a missing image: the options
    // are judged before the file is looked for.
    EXPECT_EQ(Run({"program", "image.hex", "--no-such-option"}).exitCode, 2);
    // The messages are compared whole, so a new or renamed command must be entered here too, in
    // the same order.
    const std::string commands =
        "; the commands are info, program, verify, erase, blank-check, profile, compare, read, reset, list, "
        "gdb-proxy (tolflash --help tells what each does)\n";
    // Called directly so that the tool gets exactly these arguments, including none at all and an
    // option in the place of the command.
    EXPECT_EQ(RunTolflash({"flash-it"}, m_directory.Path()).sErr, "unknown command 'flash-it'" + commands);
    EXPECT_EQ(RunTolflash({}, m_directory.Path()).sErr, "a command is required" + commands);
    EXPECT_EQ(RunTolflash({"--fresh", "info"}, m_directory.Path()).sErr,
              "the command comes before its options ('--fresh' is an option)" + commands);
    const ToolRun help = RunTolflash({"verify", "--help"}, m_directory.Path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Contains(help.sOut, "--verify-setting")) << help.sOut;
}

TEST_F(TolflashTest, TheProjectOptionsFileAndTheCommandLineSetTheFlashOptions) {
    // The file lies in the working directory under the name tolflash.toml and is found without
    // --options.
    m_directory.WriteFile("tolflash.toml", "verify-setting = \"none\"\nchip = \"tv5702-r4le\"\n");
    const ToolRun unverified = Run({"program", "--fresh", kExamples + "blinky.hex"});
    ASSERT_EQ(unverified.exitCode, 0) << unverified.sErr;
    EXPECT_TRUE(Contains(unverified.sOut, "not verified")) << unverified.sOut;

    // The command line overrides the file's verify-setting, while the chip still comes from the
    // file: the trace must name the configuration of the little-endian core.
    const ToolRun verified = Run({"program", "--fresh", "--verify-setting", "full", "--trace",
                                  Path("trace.log"), kExamples + "blinky.hex"});
    ASSERT_EQ(verified.exitCode, 0) << verified.sErr;
    EXPECT_TRUE(Contains(verified.sOut, ", verified")) << verified.sOut;
    const std::string trace = ReadWholeFile(Path("trace.log"));
    EXPECT_TRUE(Contains(trace, "Configuration XML file to use: TV57_R4LE.xml")) << trace.substr(0, 500);
    EXPECT_TRUE(Contains(trace, "FlashTolvaric::Verify(")) << trace.substr(0, 500);
}

}  // namespace
