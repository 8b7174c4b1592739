// tolflash killed (SIGKILL: no clean-up at all) at several points of a load: the state file it leaves is
// whole and unchanged, and a new run programs and verifies the image on it. And a load that keeps the rest of
// its sector, cut short between that sector's erase and its reprogramming: the next run restores what it
// kept.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "BackgroundProcess.h"
#include "TempDirectory.h"
#include "TolsimServer.h"
#include "sim/SimulatedDevice.h"

namespace sweep {
namespace {

constexpr const char* kBase = "0x8000";
constexpr uint32_t kBaseAddress = 0x8000;
constexpr size_t kImageSize = 0x30000;  // four sectors and part of a fifth
constexpr int kKilled = 128 + SIGKILL;

// tolflash is built beside tolsim.
std::string TolflashBinary() {
    const std::string tolsim = TOLSIM_BINARY;
    return tolsim.substr(0, tolsim.rfind('/') + 1) + "tolflash";
}

class TolflashKillTest : public ::testing::Test {
  protected:
    // Random bytes of an image file `name`.
    std::string WriteImage(const std::string& name, unsigned seed) {
        std::mt19937 random(seed);
        std::string bytes(kImageSize, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return bytes;
    }
    // tolflash `command` of the image `name` on the state file, in the background; its output stalls past
    // `stallAfter` bytes (0: never).
    std::unique_ptr<test_support::BackgroundProcess> Start(const std::string& command,
                                                           const std::string& name, size_t stallAfter = 0) {
        return Launch({command, Path(name), "--base", kBase, "--state", State()}, stallAfter);
    }
    std::unique_ptr<test_support::BackgroundProcess> Launch(const std::vector<std::string>& arguments,
                                                            size_t stallAfter = 0) {
        return std::make_unique<test_support::BackgroundProcess>(TolflashBinary(), arguments,
                                                                 m_directory.Path(), stallAfter);
    }
    test_support::ProcessEnd Run(const std::string& command, const std::string& name) {
        return Start(command, name)->Finish();
    }
    // The image's bytes as the state file keeps them; "" when it does not load.
    std::string Kept() {
        sim::SimulatedDevice chip(sim::LoadShippedChip(sim::DefaultChipName()));
        try {
            chip.LoadState(State());
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << "the state file does not load: " << error.what();
            return "";
        }
        std::string bytes(kImageSize, '\0');
        chip.ReadMemory(kBaseAddress, bytes.data(), bytes.size());
        return bytes;
    }
    std::string Path(const std::string& name) const { return m_directory.Path() + name; }
    std::string State() const { return Path("chip.state"); }

    test_support::TempDirectory m_directory;
};

TEST_F(TolflashKillTest, AKilledLoadLeavesTheStateFileWholeAndANewRunVerifies) {
    const std::string older = WriteImage("older.bin", 1);
    const std::string newer = WriteImage("newer.bin", 2);
    ASSERT_EQ(Run("program", "older.bin").exitCode, 0);
    // Where the newer image's load over the older one stands: at the end of each line it shows until its
    // programming is done.
    const test_support::ProcessEnd clean = Run("program", "newer.bin");
    ASSERT_EQ(clean.exitCode, 0) << clean.sErr;
    const size_t done = clean.sOut.find("Programming: done");
    ASSERT_NE(done, std::string::npos) << clean.sOut;
    std::vector<size_t> points;
    for (size_t end = clean.sOut.find('\n'); end < done; end = clean.sOut.find('\n', end + 1)) {
        points.push_back(end + 1);
    }
    ASSERT_GE(points.size(), 3u) << clean.sOut;

    for (const size_t point : points) {
        SCOPED_TRACE("killed after \"" + clean.sOut.substr(0, point) + "\"");
        ASSERT_EQ(Run("program", "older.bin").exitCode, 0);
        std::unique_ptr<test_support::BackgroundProcess> load = Start("program", "newer.bin", point);
        ASSERT_TRUE(load->WaitForUnreadOutput(point)) << "the load ended before its stall point";
        load->Signal(SIGKILL);
        EXPECT_EQ(load->Finish().exitCode, kKilled);
        EXPECT_TRUE(Kept() == older) << "the state file changed";
        const test_support::ProcessEnd again = Run("program", "newer.bin");
        EXPECT_EQ(again.exitCode, 0) << again.sErr;
        const test_support::ProcessEnd verified = Run("verify", "newer.bin");
        EXPECT_EQ(verified.exitCode, 0) << verified.sErr;
        EXPECT_TRUE(Kept() == newer) << "the new run did not keep the image";
    }
}

// The patch's sector is programmed in pieces of 4 KiB; the run is cut once a quarter of it is programmed back
// (the rest of it erased): the simulated chip by an interruption, after which the state file keeps the flash
// as it stands, a board (tolsim) by a kill. The kept bytes wait on disk, and the same command run again
// restores them.
TEST_F(TolflashKillTest, TheKeptBytesOfALoadCutShortAfterItsEraseAreRestoredByTheNextRun) {
    const std::string xdg = Path("xdg");
    ASSERT_EQ(setenv("XDG_STATE_HOME", xdg.c_str(), 1), 0);
    std::string expected = WriteImage("firmware.bin", 3).substr(0, 0x8000);
    std::ofstream(Path("patch.bin"), std::ios::binary) << "\x11\x22\x33";
    expected.replace(0x1000, 3, "\x11\x22\x33");
    const TolsimServer board(sim::DefaultChipName());
    ASSERT_NE(board.Port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(board.Port());
    struct Way {
        const char* name;
        std::vector<std::string> target;
        int signal;
        int exitCode;      // an interrupted tolflash ends with 130
        std::string kept;  // where the kept bytes wait
    };
    const Way ways[] = {
        {"simulated chip", {"--state", State()}, SIGTERM, 130, State() + ".kept"},
        {"board",
         {"--gdb", address, "--core", "r4be"},
         SIGKILL,
         kKilled,
         xdg + "/tolflash/gdb_127.0.0.1_" + address.substr(10) + ".kept"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const auto with = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.end(), way.target.begin(), way.target.end());
            return arguments;
        };
        const auto sector = [&] {
            EXPECT_EQ(Launch(with({"read", "0x8000", "0x8000", Path("back.bin")}))->Finish().exitCode, 0);
            std::ifstream in(Path("back.bin"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::vector<std::string> patch = with(
            {"program", Path("patch.bin"), "--base", "0x9000", "--keep-unwritten", "--block-size", "0x1000"});
        ASSERT_EQ(Launch(with({"program", Path("firmware.bin"), "--base", kBase}))->Finish().exitCode, 0);
        const test_support::ProcessEnd clean = Launch(patch)->Finish();
        ASSERT_EQ(clean.exitCode, 0) << clean.sErr;
        ASSERT_EQ(Launch(with({"program", Path("firmware.bin"), "--base", kBase}))->Finish().exitCode, 0);
        const size_t quarter =
            clean.sOut.find('\n', clean.sOut.find("  25% (", clean.sOut.find("Programming ("))) + 1;
        ASSERT_NE(quarter, 0u) << clean.sOut;

        std::unique_ptr<test_support::BackgroundProcess> cut = Launch(patch, quarter);
        ASSERT_TRUE(cut->WaitForUnreadOutput(quarter)) << "the load ended before its stall point";
        cut->Signal(way.signal);
        EXPECT_EQ(cut->Finish().exitCode, way.exitCode);
        EXPECT_TRUE(std::filesystem::exists(way.kept));
        EXPECT_FALSE(sector() == expected) << "the run was not cut between the erase and the reprogramming";

        const test_support::ProcessEnd again = Launch(patch)->Finish();
        EXPECT_EQ(again.exitCode, 0) << again.sErr;
        const size_t kept = clean.sOut.find(" (and ");
        ASSERT_NE(kept, std::string::npos) << clean.sOut;
        const std::string count = clean.sOut.substr(kept + 6, clean.sOut.find(' ', kept + 6) - kept - 6);
        EXPECT_NE(again.sOut.find("restoring " + count + " kept bytes from " + way.kept), std::string::npos)
            << again.sOut;
        EXPECT_TRUE(sector() == expected) << "the kept bytes were not restored";
        EXPECT_FALSE(std::filesystem::exists(way.kept)) << "the kept bytes stay on disk after the load";
    }
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace sweep
