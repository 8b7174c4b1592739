// Nothing is lost when a run is cut short or raced: an interrupted run keeps what the target did and leaves a
// usable state file, two runs never share one state file, and a failed read leaves no partial file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <random>

#include "GdbSessionFixture.h"

namespace {

using cli_test::Contains;
using cli_test::kExamples;
using cli_test::ReadWholeFile;
using cli_test::ToolProcess;
using cli_test::ToolRun;

class TolflashSafetyTest : public cli_test::ToolFixture {
  protected:
    std::string RandomImage(size_t size) {
        std::mt19937 random(11);
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        m_directory.WriteFile("random.bin", bytes);
        return bytes;
    }
};

TEST_F(TolflashSafetyTest, AnInterruptedLoadKeepsWhatWasProgrammedAndSaysSo) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string image = RandomImage(0x100000);
        // The signal comes once a quarter of the image is programmed, and before half of it is: the load
        // stalls in printing that.
        const std::string shown = "Programming (1.0 MiB) ...\n  25% (256.0 KiB of 1.0 MiB)\n";
        ToolProcess load({"program", Path("random.bin"), "--base", "0", "--fresh", "--no-skip-unchanged",
                          "--state", State()},
                         m_directory.Path(), shown.size() + 8);
        ASSERT_TRUE(load.WaitForUnreadOutput(shown.size())) << "the load did not get going";
        load.Signal(signal);
        const ToolRun run = load.Finish();
        EXPECT_EQ(run.exitCode, 130) << run.sOut << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, "tolflash: interrupted\n")) << run.sErr;
        EXPECT_FALSE(Contains(run.sOut, "programmed ")) << run.sOut;
        // The state file is whole and keeps the quarter that was programmed before the interruption.
        const std::string kept = ReadBack(0, 0x40000);
        EXPECT_TRUE(kept == image.substr(0, 0x40000))
            << signal << ": the first byte that differs is at "
            << std::mismatch(kept.begin(), kept.end(), image.begin()).first - kept.begin();
        EXPECT_TRUE(ReadBack(0xFF000, 0x1000) == std::string(0x1000, '\xFF'))
            << "the load was not interrupted";
    }
}

TEST_F(TolflashSafetyTest, AnInterruptedEraseLeavesAUsableStateFile) {
    ASSERT_EQ(Run({"program", kExamples + "blinky.hex", "--fresh"}).exitCode, 0);
    // The signal comes once the first sector is erased, and before the third is: the erase stalls in showing
    // that it goes on to the third.
    const std::string shown =
        "Erasing Flash memory...\nErasing Flash ...\n  Erasing Bank 0, Sector 0 (0%)\n  Erasing Bank 0, "
        "Sector 1 (2%)\n";
    ToolProcess erase({"erase", "--state", State()}, m_directory.Path(), shown.size() + 8);
    ASSERT_TRUE(erase.WaitForUnreadOutput(shown.size()));
    erase.Signal(SIGINT);
    const ToolRun run = erase.Finish();
    EXPECT_EQ(run.exitCode, 130) << run.sOut << run.sErr;
    EXPECT_FALSE(Contains(run.sOut, "Erasing Bank 0, Sector 3")) << run.sOut;
    const ToolRun check = Run({"blank-check", "--sectors", "0:0"});
    EXPECT_EQ(check.exitCode, 0) << "the erased sector was not kept: " << check.sErr;
}

TEST_F(TolflashSafetyTest, AWaitForTheStateFileEndsWhenTheUserInterrupts) {
    const int lock = open((State() + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    ToolProcess waiting({"erase", "--wait", "--state", State()}, m_directory.Path());
    ASSERT_TRUE(waiting.WaitForOutput("waiting for another run of tolflash or tolsim"));
    waiting.Signal(SIGINT);
    const ToolRun run = waiting.Finish();
    EXPECT_EQ(run.exitCode, 130) << run.sErr;
    EXPECT_FALSE(boost::filesystem::exists(State()));
    close(lock);
}

TEST_F(TolflashSafetyTest, ASecondRunOnTheSameStateFileFailsOrWaits) {
    ASSERT_EQ(Run({"program", kExamples + "blinky.hex", "--fresh"}).exitCode, 0);
    const int lock = open((State() + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    const ToolRun refused = Run({"erase"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(
        Contains(refused.sErr, State() + ": another run of tolflash or tolsim is using this state file"))
        << refused.sErr;

    ToolProcess waiting({"erase", "--wait", "--state", State()}, m_directory.Path());
    ASSERT_TRUE(waiting.WaitForOutput("waiting for another run of tolflash or tolsim"));
    EXPECT_EQ(Run({"read", "0", "240", Path("back.bin")}).exitCode, 3) << "a read must not get past the lock";
    flock(lock, LOCK_UN);
    close(lock);
    const ToolRun waited = waiting.Finish();
    EXPECT_EQ(waited.exitCode, 0) << waited.sErr;
    EXPECT_TRUE(Contains(waited.sOut, "erased 43 sectors in")) << waited.sOut;
}

// The lock file records its holder, so a run refused or waiting names the tolsim that serves the chip.
TEST_F(TolflashSafetyTest, AStateFileHeldByTolsimIsNamedSo) {
    cli_test::ListeningProcess tolsim(cli_test::TolsimBinary(),
                                      {"--state", State(), "--fresh", "--gdb", "127.0.0.1:0", "--quiet"},
                                      "listening on ");
    ASSERT_FALSE(tolsim.Address().empty()) << "tolsim did not start";
    const std::string holder = "tolsim (process " + std::to_string(tolsim.Pid()) + ")";
    const ToolRun refused = Run({"erase"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(Contains(refused.sErr, State() + ": " + holder + " is using this state file"))
        << refused.sErr;

    ToolProcess waiting({"erase", "--wait", "--state", State()}, m_directory.Path());
    ASSERT_TRUE(waiting.WaitForOutput("waiting for " + holder + " to finish with " + State()));
    EXPECT_EQ(tolsim.Stop().exitCode, 0);
    const ToolRun waited = waiting.Finish();
    EXPECT_EQ(waited.exitCode, 0) << waited.sErr;
    EXPECT_TRUE(Contains(waited.sOut, "erased 43 sectors in")) << waited.sOut;
}

TEST_F(TolflashSafetyTest, AFailedReadLeavesNoFileAndKeepsAnOldOne) {
    m_directory.WriteFile("out.bin", "old contents");
    const ToolRun failed = Run({"read", "0x3FFF00", "0x200", Path("out.bin")});
    EXPECT_EQ(failed.exitCode, 1) << failed.sErr;
    EXPECT_EQ(ReadWholeFile(Path("out.bin")), "old contents");
    const ToolRun fresh = Run({"read", "0x3FFF00", "0x200", Path("new.bin")});
    EXPECT_EQ(fresh.exitCode, 1);
    EXPECT_FALSE(boost::filesystem::exists(Path("new.bin")));
    for (const auto& entry : boost::filesystem::directory_iterator(m_directory.Path())) {
        EXPECT_FALSE(Contains(entry.path().filename().string(), ".tmp")) << entry.path();
    }
}

}  // namespace
