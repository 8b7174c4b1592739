// tolflash killed (SIGKILL: no clean-up at all) at several points of a load: the state file it leaves is
// whole and unchanged, and a new run programs and verifies the image on it.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>

#include "BackgroundProcess.h"
#include "TempDirectory.h"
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
        return std::make_unique<test_support::BackgroundProcess>(
            TolflashBinary(),
            std::vector<std::string>{command, Path(name), "--base", kBase, "--state", State()},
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

}  // namespace
}  // namespace sweep
