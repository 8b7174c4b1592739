// tolflash through QEMU's gdbstub, a GDB server nobody here wrote. QEMU has RAM where the chip has flash and
// no flash controller, so it is given the memory of a simulated chip that tolflash programmed (its register
// pages, and every flash data and correction cell); then the commands that only read flash (info, verify,
// blank-check) run the real plug-in and its algorithms on QEMU's core.
#include <fstream>

#include "QemuGdbServer.h"
#include "TolflashFixture.h"
#include "sim/SimulatedDevice.h"

namespace {

using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::ToolRun;

struct ChipCase {
    const char* chip;
    const char* core;
    const char* library;  // the one the plug-in picks for the chip
};

class TolflashQemuTest : public cli_test::ToolFixture, public ::testing::WithParamInterface<ChipCase> {
  protected:
    void SetUp() override {
        if (!test_support::QemuGdbServer::Installed()) {
            GTEST_SKIP() << "qemu-system-arm is not installed (Debian package qemu-system-arm)";
        }
    }

    // QEMU loaders that give its memory what the simulated chip in the state file holds.
    std::vector<std::string> ChipMemory() {
        sim::SimulatedDevice device(sim::LoadShippedChip(GetParam().chip));
        device.LoadState(State());
        std::vector<sim::MemoryRegion> regions;
        for (const sim::FlashAreaLayout& area : device.Chip().vFlash) {
            regions.push_back({area.uiStart, area.uiLength});
            regions.push_back({area.uiCorrectionStart, area.uiLength / 8});
        }
        regions.insert(regions.end(), device.Chip().vRegisters.begin(), device.Chip().vRegisters.end());
        std::vector<std::string> loaders;
        for (const sim::MemoryRegion& region : regions) {
            std::string bytes(region.uiLength, '\0');
            device.ReadMemory(region.uiStart, bytes.data(), bytes.size());
            const std::string file = MemoryFile(loaders.size() / 2);
            std::ofstream(file, std::ios::binary) << bytes;
            loaders.insert(loaders.end(), {"-device", "loader,file=" + file + ",addr=" +
                                                          std::to_string(region.uiStart) + ",force-raw=on"});
        }
        return loaders;
    }

    // The file of the memory that the n-th loader gives QEMU; the first is the first flash area's data.
    std::string MemoryFile(size_t n) const { return Path("memory-" + std::to_string(n) + ".bin"); }

    // One command on a new QEMU that holds `memory`.
    ToolRun OnQemu(std::vector<std::string> arguments, const std::vector<std::string>& memory) {
        test_support::QemuGdbServer qemu(memory);
        arguments.insert(arguments.end(),
                         {"--gdb", qemu.AddressText(), "--gdb-server", "qemu", "--core", GetParam().core});
        return cli_test::RunTolflash(arguments, m_directory.Path());
    }
};

TEST_P(TolflashQemuTest, ReadingCommandsRunThePlugInOnQemu) {
    m_directory.WriteFile("app.hex", IntelHex({{0x100, 0x2000}, {0x8003, 0x101}}));
    const ToolRun programmed = Run({"program", Path("app.hex"), "--chip", GetParam().chip});
    ASSERT_EQ(programmed.exitCode, 0) << programmed.sErr;
    const std::vector<std::string> memory = ChipMemory();

    const ToolRun info = OnQemu({"info"}, memory);
    EXPECT_EQ(info.exitCode, 0) << info.sErr;
    EXPECT_TRUE(Contains(info.sOut, "Target:         gdb:127.0.0.1:")) << info.sOut;
    EXPECT_TRUE(Contains(info.sOut, std::string("Library:        ") + GetParam().library)) << info.sOut;
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"verify", Path("app.hex")}, 0},
        {{"verify", Path("app.hex"), "--verify-setting", "full"}, 0},
        {{"blank-check", "--sectors", "0:2"}, 0},
        {{"blank-check", "--sectors", "0:0"}, 4},
    };
    for (const Case& c : cases) {
        const ToolRun run = OnQemu(c.arguments, memory);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << "\n" << run.sOut << run.sErr;
    }

    // One byte of QEMU's flash changed: both kinds of verification find it.
    {
        std::fstream flash(MemoryFile(0), std::ios::binary | std::ios::in | std::ios::out);
        flash.seekp(0x1234);
        flash.put('\x5A');
    }
    for (const char* setting : {"fast", "full"}) {
        const ToolRun run = OnQemu({"verify", Path("app.hex"), "--verify-setting", setting}, memory);
        EXPECT_EQ(run.exitCode, 4) << setting << "\n" << run.sOut << run.sErr;
    }
}

// One QEMU for several runs: each connects after the last one left QEMU's core running (QEMU greets it with
// a stop packet). What QEMU cannot do is refused, naming QEMU, and leaves its memory as it was.
TEST_P(TolflashQemuTest, LaterRunsWorkAndWhatQemuCannotDoIsRefused) {
    m_directory.WriteFile("app.hex", IntelHex({{0x100, 0x2000}}));
    const ToolRun programmed = Run({"program", Path("app.hex"), "--chip", GetParam().chip});
    ASSERT_EQ(programmed.exitCode, 0) << programmed.sErr;
    test_support::QemuGdbServer qemu(ChipMemory());
    const auto onQemu = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(),
                         {"--gdb", qemu.AddressText(), "--gdb-server", "qemu", "--core", GetParam().core});
        return cli_test::RunTolflash(arguments, m_directory.Path());
    };
    const ToolRun first = onQemu({"verify", Path("app.hex")});
    EXPECT_EQ(first.exitCode, 0) << first.sErr;
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"reset"}, "reset: QEMU has no reset command: nothing was sent, and the target is as it was"},
        {{"reset", "--reset", "run"}, "reset: QEMU has no reset command"},
        {{"erase"},
         "QEMU has no flash controller (RAM stands where the chip has flash): erase and program are "
         "refused"},
        {{"program", Path("app.hex")}, "QEMU has no flash controller"},
    };
    for (const Case& c : cases) {
        const ToolRun run = onQemu(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments[0] << "\n" << run.sOut << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, c.message)) << run.sErr;
        EXPECT_FALSE(Contains(run.sOut, "erased") || Contains(run.sOut, "programmed") ||
                     Contains(run.sOut, "target reset"))
            << run.sOut;
    }
    const ToolRun last = onQemu({"verify", Path("app.hex")});
    EXPECT_EQ(last.exitCode, 0) << last.sErr;
    EXPECT_TRUE(Contains(last.sOut, "verified")) << last.sOut;
}

INSTANTIATE_TEST_SUITE_P(Chips, TolflashQemuTest,
                         ::testing::Values(ChipCase{"tv5702-r4le", "r4le", "TV57FlashR4LE"},
                                           ChipCase{"tv5701-r4be", "r4be", "TV57FlashR4BE"},
                                           ChipCase{"tv5703-m3be", "m3", "TV57FlashM3BE"}),
                         [](const ::testing::TestParamInfo<ChipCase>& info) {
                             return std::string(info.param.core);
                         });

}  // namespace
