// --keep-unwritten: a patch in a sector keeps the rest of that sector's data, read back before the erase and
// programmed again; without it the sector's erase takes that data away, as before. What a load cut short left
// on disk is used only by the same load on the same target (tests/sweep: the restore after a cut).
#include <fstream>

#include "TolflashFixture.h"
#include "flashkit/KeptBytesRecord.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::PatternByte;
using cli_test::ToolRun;

// Sector 0 (32 KiB) holding `blocks`, erased elsewhere.
std::string SectorZeroWith(const std::vector<Block>& blocks) {
    std::string sector(0x8000, '\xFF');
    for (const Block& block : blocks) {
        for (uint32_t i = 0; i < block.uiLength; ++i) {
            sector[block.uiAddress + i] = static_cast<char>(PatternByte(block.uiAddress + i));
        }
    }
    return sector;
}

class TolflashKeepTest : public cli_test::ToolFixture {};

TEST_F(TolflashKeepTest, APatchKeepsTheRestOfItsSectorOnlyWhenAsked) {
    m_directory.WriteFile("firmware.hex", IntelHex({{0x100, 0x40}, {0x7000, 0x10}, {0x8000, 0x10}}));
    m_directory.WriteFile("patch.hex", IntelHex({{0x7F00, 2}}));
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "--keep-unwritten" : "without it");
        ASSERT_EQ(Run({"program", Path("firmware.hex"), "--fresh"}).exitCode, 0);
        std::vector<std::string> arguments = {"program", Path("patch.hex")};
        if (keep) {
            arguments.push_back("--keep-unwritten");
        }
        const ToolRun patch = Run(arguments);
        ASSERT_EQ(patch.exitCode, 0) << patch.sErr;
        EXPECT_TRUE(Contains(patch.sOut, keep ? "erased 1 sector, programmed 2 bytes (and 80 bytes kept) in"
                                              : "erased 1 sector, programmed 2 bytes in"))
            << patch.sOut;
        const std::string expected =
            SectorZeroWith(keep ? std::vector<Block>{{0x100, 0x40}, {0x7000, 0x10}, {0x7F00, 2}}
                                : std::vector<Block>{{0x7F00, 2}});
        EXPECT_TRUE(ReadBack(0, 0x8000) == expected) << "sector 0 after the patch";
        EXPECT_EQ(static_cast<uint8_t>(ReadBack(0x8000, 1)[0]), PatternByte(0x8000)) << "sector 1 untouched";
    }
}

TEST_F(TolflashKeepTest, KeptBytesAreProgrammedInAFewBlocksOfWholeUnits) {
    // Short stretches of data with erased bytes between, one of them in the unit the patch writes into.
    const std::vector<Block> firmware = {{0x103, 3}, {0x10A, 2}, {0x200, 1}, {0x7F05, 1}};
    const std::vector<Block> patch = {{0x7F01, 2}};
    m_directory.WriteFile("firmware.hex", IntelHex(firmware));
    m_directory.WriteFile("patch.hex", IntelHex(patch));
    const std::pair<std::string, std::vector<Block>> cases[] = {
        // The kept bytes from the first to the last that is not erased, joined with the patch between them.
        {"--no-auto-ecc", {{0x103, 0x7E03}}},
        // The same in whole correction units.
        {"--auto-ecc", {{0x100, 0x7E08}}},
    };
    for (const auto& [ecc, programmed] : cases) {
        SCOPED_TRACE(ecc);
        ASSERT_EQ(Run({"program", Path("firmware.hex"), "--fresh", ecc}).exitCode, 0);
        const ToolRun run =
            Run({"program", Path("patch.hex"), "--keep-unwritten", ecc, "--trace", Path(ecc + ".log")});
        ASSERT_EQ(run.exitCode, 0) << run.sErr;
        EXPECT_TRUE(Contains(run.sOut, "erased 1 sector, programmed 2 bytes (and 7 bytes kept) in"))
            << run.sOut;
        cli_test::ExpectProgrammedBlocks(Path(ecc + ".log"), programmed);
        std::vector<Block> both = firmware;
        both.insert(both.end(), patch.begin(), patch.end());
        EXPECT_TRUE(ReadBack(0, 0x8000) == SectorZeroWith(both)) << "sector 0 after the patch";
        if (ecc == "--auto-ecc") {
            ExpectCorrectionOfData(0, 0x8000);
        }
    }
}

TEST_F(TolflashKeepTest, IsRefusedWhereTheLoadWouldNotProgramWhatItKeeps) {
    m_directory.WriteFile("patch.hex", IntelHex({{0x7F00, 2}}));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--range", "0-0x7FFF"}, "--keep-unwritten does not work in range mode"},
        {{"--erase-selection", "selected", "--sectors", "0:0"},
         "--keep-unwritten needs the erase of the sectors"},
        {{"--verify-only"}, "--keep-unwritten is for loads that program"},
    };
    // The same patch loads without the option, so the refusals below come from the options and not
    // from the image.
    ASSERT_EQ(Run({"program", Path("patch.hex"), "--fresh"}).exitCode, 0);
    for (const auto& [options, message] : cases) {
        std::vector<std::string> arguments = {"program", Path("patch.hex"), "--keep-unwritten"};
        // Each case adds its options to the same command, and exit code 2 together with the
        // message tells which rule refused it.
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, message)) << run.sErr;
    }
}

// A record that the next run cannot restore from is refused before anything is erased, and stays for the load
// it belongs to; a load without --keep-unwritten is told of it.
TEST_F(TolflashKeepTest, AKeptBytesFileOfAnotherLoadOrADamagedOneIsRefused) {
    m_directory.WriteFile("firmware.hex", IntelHex({{0x100, 0x40}, {0x7000, 0x10}}));
    m_directory.WriteFile("patch.hex", IntelHex({{0x7F00, 2}}));
    const auto record = [](const char* target, const char* image) {
        const std::vector<uint8_t> bytes = flashkit::EncodeKeptBytes({target, image, 1, {{0x7000, {1, 2}}}});
        return std::string(bytes.begin(), bytes.end());
    };
    const std::pair<std::string, std::string> cases[] = {
        {"TOLSTATE", "cannot restore the kept bytes of an unfinished load: not a record of kept bytes"},
        {record("tv5701-r4be", "other.hex").substr(0, 40),
         "cannot restore the kept bytes of an unfinished load: "
         "damaged: its checksum does not match its contents"},
        {record("tv5701-r4be", "other.hex"),
         "holds the kept bytes of an unfinished load of other.hex; run that load again with "
         "--keep-unwritten"},
        {record("tv5702-r4le", "patch.hex"),
         "holds the kept bytes of an unfinished load on tv5702-r4le, not on "
         "tv5701-r4be"},
    };
    const std::string kept = State() + ".kept";
    ASSERT_EQ(Run({"program", Path("firmware.hex"), "--fresh"}).exitCode, 0);
    const std::string before = ReadBack(0, 0x8000);
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(message);
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << file;
        const ToolRun run = Run({"program", Path("patch.hex"), "--keep-unwritten"});
        EXPECT_EQ(run.exitCode, 3) << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, kept + ": " + message)) << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, "remove " + kept + " to give the kept bytes up")) << run.sErr;
        EXPECT_TRUE(ReadBack(0, 0x8000) == before) << "the flash changed";
        EXPECT_EQ(cli_test::ReadWholeFile(kept), file);
    }
    const ToolRun unkept = Run({"program", Path("patch.hex")});
    EXPECT_EQ(unkept.exitCode, 0) << unkept.sErr;
    EXPECT_TRUE(Contains(unkept.sErr, "tolflash: warning: " + kept +
                                          " holds the kept bytes of a load with "
                                          "--keep-unwritten that did not finish"))
        << unkept.sErr;
    // --fresh sets the flash aside, and with it what was kept of it.
    EXPECT_EQ(Run({"program", Path("patch.hex"), "--fresh", "--keep-unwritten"}).exitCode, 0);
    EXPECT_FALSE(boost::filesystem::exists(kept));
}

}  // namespace
