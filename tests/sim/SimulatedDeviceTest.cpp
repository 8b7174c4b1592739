/*
 * Checks the simulated chip without a host on top: its memory map and byte order, reset, flash
 * cells with stuck bits, state files and a faulting run. Tests change cells directly with
 * OverwriteFlash and EraseAllFlash, because plain memory writes to flash throw, and look at the
 * result through Read. The state file tests compare whole saved images, so a change in any saved
 * cell shows. Files go to a temporary directory of the test, and a refused load or save must leave
 * the flash or the old file as it was.
 */
#include "sim/SimulatedDevice.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TempDirectory.h"

namespace {

// A range that cannot be read makes ReadMemory throw, so a test never sees a partly filled buffer.
std::vector<uint8_t> Read(sim::SimulatedDevice& device, uint32_t address, size_t count) {
    std::vector<uint8_t> bytes(count);
    device.ReadMemory(address, bytes.data(), count);
    return bytes;
}

TEST(SimulatedDeviceTest, FixedWordsAreInTheTargetByteOrder) {
    sim::SimulatedDevice bigEndian(sim::LoadShippedChip("tv5701-r4be"));
    sim::SimulatedDevice littleEndian(sim::LoadShippedChip("tv5702-r4le"));
    // The word is 0x802AAD05 on both chips; only the order of its bytes differs.
    EXPECT_EQ(Read(bigEndian, 0xFFFFFFF0, 4), (std::vector<uint8_t>{0x80, 0x2A, 0xAD, 0x05}));
    EXPECT_EQ(Read(littleEndian, 0xFFFFFFF0, 4), (std::vector<uint8_t>{0x05, 0xAD, 0x2A, 0x80}));
    EXPECT_EQ(Read(bigEndian, 0xF0080168, 2), (std::vector<uint8_t>{0x00, 0x42}));
    // The comparison stops at the first zero byte, so the text has to end within these 256 bytes.
    const std::vector<uint8_t> text = Read(bigEndian, 0xF00801E0, 256);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "TV5701-A R4BE 2318");
    EXPECT_EQ(Read(bigEndian, 0x00000000, 4), std::vector<uint8_t>(4, 0xFF)) << "flash comes erased";
}

TEST(SimulatedDeviceTest, FlashIsWrittenOnlyThroughTheController) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    const uint8_t zero[4] = {};
    // The last two ranges are unaligned and cross 0xF0042000 and 0xF0240000; they have to be
    // refused as well.
    for (uint32_t address : {0x00000000u, 0x00400000u, 0xF0000000u, 0xF0041FFEu, 0xF023FFFDu}) {
        EXPECT_THROW(device.WriteMemory(address, zero, 4), std::runtime_error) << std::hex << address;
    }
    EXPECT_THROW(device.ReadMemory(0x20000000, std::vector<uint8_t>(4).data(), 4), std::runtime_error);
    EXPECT_THROW(device.ReadMemory(0xFFF87002, std::vector<uint8_t>(4).data(), 4), std::runtime_error)
        << "controller registers take aligned words";
    // The same call on RAM must not throw; an exception here would fail the test.
    device.WriteMemory(0x0803FFFC, zero, 4);
}

TEST(SimulatedDeviceTest, ResetRestoresRegistersAndKeepsMemory) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5703-m3be"));
    const std::vector<uint8_t> word = {1, 2, 3, 4};
    device.WriteMemory(0xFFFFFF48, word.data(), 4);
    // This address holds a fixed word. The write is accepted without an exception, but after the
    // reset the word must read as 0x802AAD05 again.
    device.WriteMemory(0xFFFFFFF0, word.data(), 4);
    device.WriteMemory(0x08001000, word.data(), 4);
    device.Processor().SetProgramCounter(0x08000010);
    device.Reset();
    EXPECT_EQ(Read(device, 0xFFFFFF48, 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(Read(device, 0xFFFFFFF0, 4), (std::vector<uint8_t>{0x80, 0x2A, 0xAD, 0x05}));
    EXPECT_EQ(Read(device, 0x08001000, 4), word);
    EXPECT_EQ(device.Processor().ProgramCounter(), 0u);
}

TEST(SimulatedDeviceTest, StateFileKeepsFlashContents) {
    test_support::TempDirectory directory;
    const std::string path = directory.Path() + "flash.state";
    const std::vector<uint8_t> data = {0x12, 0x00, 0x34, 0x00};
    {
        // This device is gone before the next one is built, so the bytes checked later can come
        // only from the file.
        sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
        device.OverwriteFlash(0x00123450, data.data(), data.size());
        // A second place, far from the first, shows that the file covers more than one range of
        // cells. The zero bytes in the data must survive as well.
        device.OverwriteFlash(0xF0041FFC, data.data(), data.size());
        device.SaveState(path);
    }
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
    device.LoadState(path);
    EXPECT_EQ(Read(device, 0x00123450, 4), data);
    EXPECT_EQ(Read(device, 0xF0041FFC, 4), data);
    EXPECT_EQ(Read(device, 0x00123454, 4), std::vector<uint8_t>(4, 0xFF));
    // Puts the cells back to 0xFF, so that a refused load below that still copied its data would
    // be seen at 0x00123450.
    device.EraseAllFlash();
    EXPECT_EQ(Read(device, 0x00123450, 4), std::vector<uint8_t>(4, 0xFF));

    // A truncated file and a file that is no state file are refused and change nothing.
    std::vector<char> bytes((std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf())),
                            std::istreambuf_iterator<char>());
    // The first half still begins like a good file, so the load has to notice the missing rest.
    bytes.resize(bytes.size() / 2);
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before LoadState opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    EXPECT_THROW(device.LoadState(path), std::runtime_error);
    std::ofstream(path, std::ios::trunc) << "not a state";
    EXPECT_THROW(device.LoadState(path), std::runtime_error);
    EXPECT_EQ(Read(device, 0x00123450, 4), std::vector<uint8_t>(4, 0xFF));
}

TEST(SimulatedDeviceTest, StuckBitsHoldThroughEveryChangeOfTheCells) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    std::ostringstream erased;
    // Saved before any bit is stuck, so loading it later tries to set both cells to 0xFF.
    device.SaveState(erased);
    device.Faults().StickBit(0x00000010, 0, false);
    device.Faults().StickBit(0xF0100001, 7, true);  // a correction byte, stuck at 1
    const auto cells = [&] {
        return std::vector<uint8_t>{Read(device, 0x00000010, 1)[0], Read(device, 0xF0100001, 1)[0]};
    };
    // Erased cells hold 0xFF. Bit 0 stuck at 0 makes the first one 0xFE; bit 7 stuck at 1 changes
    // nothing yet in the second.
    const std::vector<uint8_t> stuck = {0xFE, 0xFF};
    EXPECT_EQ(cells(), stuck) << "at once";
    const uint8_t zero = 0;
    // Writing 0x00 clears every bit but the stuck bit 7, which leaves 0x80.
    device.OverwriteFlash(0xF0100001, &zero, 1);
    EXPECT_EQ(cells(), (std::vector<uint8_t>{0xFE, 0x80})) << "OverwriteFlash";
    device.EraseAllFlash();
    EXPECT_EQ(cells(), stuck) << "EraseAllFlash";
    std::istringstream state(erased.str());
    // The file says 0xFF for the first cell, yet it must read 0xFE: stuck bits win over loaded
    // contents too.
    device.LoadState(state);
    EXPECT_EQ(cells(), stuck) << "LoadState";
    device.Faults().Clear();
    EXPECT_EQ(cells(), stuck) << "freed bits keep their value until the cells change";
    // With the faults cleared, this erase is the first change that can raise bit 0 of the first
    // cell again.
    device.EraseAllFlash();
    EXPECT_EQ(cells(), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_THROW(device.Faults().StickBit(0x08000000, 0, false), std::runtime_error)
        << "RAM has no stuck bits";
}

// The state file of `device`, as bytes.
std::string SavedState(sim::SimulatedDevice& device) {
    std::ostringstream out;
    device.SaveState(out);
    return out.str();
}

// Returns the error text of a load from `bytes`, or "" when the load succeeds. Exceptions other
// than std::runtime_error pass through and fail the test.
std::string LoadError(sim::SimulatedDevice& device, const std::string& bytes) {
    std::istringstream in(bytes);
    try {
        device.LoadState(in);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(SimulatedDeviceTest, LoadStateRefusesDamagedFilesAndChangesNothing) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
    const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78};
    device.OverwriteFlash(0xF0041FFC, data.data(), data.size());  // the last cells of the file
    const std::string good = SavedState(device);
    // The device stays erased through all the cases, while the damaged files come from a state
    // with data in it. A load that copied cells before it refused the file would therefore differ
    // from `erased`.
    device.EraseAllFlash();
    const std::string erased = SavedState(device);
    std::string miscounted = good;
    // The range count starts at offset 8, after the magic, and the first range's start at offset
    // 12. Both edits keep the file's length, so only the comparison with the chip's own ranges can
    // refuse them.
    miscounted[8] = 5;
    std::string moved = good;
    moved[12] = 1;  // the first range's start
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "not a flash state file"},
        {"inside the magic", good.substr(0, 5), "not a flash state file"},
        {"inside the range count", good.substr(0, 10), "the state file is truncated"},
        {"inside a range header", good.substr(0, 14), "the state file is truncated"},
        {"one byte short", good.substr(0, good.size() - 1), "the state file is truncated"},
        {"one byte more", good + '\0', "the state file goes on after its last cell range"},
        {"twice", good + good, "the state file goes on after its last cell range"},
        {"another range count", miscounted, "the state file does not fit the flash of chip tv5701-r4be"},
        {"another range", moved, "the state file does not fit the flash of chip tv5701-r4be"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadError(device, c.bytes), c.message) << c.what;
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both images, megabytes of
        // binary data, when they differ.
        EXPECT_TRUE(SavedState(device) == erased) << c.what << ": flash changed";
    }
    // The undamaged file loads on the same device, so the refusals above came from the damage
    // alone.
    EXPECT_EQ(LoadError(device, good), "");
    EXPECT_EQ(Read(device, 0xF0041FFC, 4), data);

    test_support::TempDirectory directory;
    // Loading by path must put the file's name before the same message that the stream version
    // gives.
    directory.WriteFile("short.state", good.substr(0, good.size() / 2));
    try {
        device.LoadState(directory.Path() + "short.state");
        ADD_FAILURE() << "a truncated file was loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot load the state file " + directory.Path() +
                                                 "short.state: the state file is truncated");
    }
    // The flash still holds what the good file brought in, so the failed load by path changed
    // nothing.
    EXPECT_EQ(Read(device, 0xF0041FFC, 4), data);
}

TEST(SimulatedDeviceTest, SaveStateReplacesTheFileOrLeavesItAlone) {
    test_support::TempDirectory directory;
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    const std::string path = directory.Path() + "flash.state";
    device.SaveState(path);
    const uint8_t zero = 0;
    // Makes the second state differ from the first, so a save that left the existing file in place
    // would be noticed.
    device.OverwriteFlash(0x00000004, &zero, 1);
    device.SaveState(path);
    std::ifstream file(path, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(saved == SavedState(device)) << "the file holds the last state";
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(entries(), std::vector<std::string>{"flash.state"}) << "no temporary file";

    // A directory that does not exist, and a state path that is a directory, which no file replaces.
    directory.WriteFile("taken.state/inside", "kept");
    for (const std::string name : {"missing/flash.state", "taken.state"}) {
        const std::string target = directory.Path() + name;
        try {
            device.SaveState(target);
            ADD_FAILURE() << name << " was written";
        } catch (const std::runtime_error& error) {
            // Only the beginning is compared; the reason that follows may depend on the system.
            const std::string prefix = "cannot save the state file " + target + ": ";
            EXPECT_EQ(std::string(error.what()).compare(0, prefix.size(), prefix), 0) << error.what();
        }
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"flash.state", "taken.state"}));
    EXPECT_TRUE(std::filesystem::exists(directory.Path() + "taken.state/inside"));

    std::ostringstream failed;
    // A stream that is already bad stands for a failed write; SaveState has to throw and not
    // return as if the state were saved.
    failed.setstate(std::ios::badbit);
    EXPECT_THROW(device.SaveState(failed), std::runtime_error);
}

// Files of this process may grow to `limit` bytes only, as on a disk that is nearly full.
class FileSizeLimit {
  public:
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, which the code under test can handle.
    explicit FileSizeLimit(rlim_t limit) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit goes down. The hard limit stays, because an unprivileged process
        // could not raise it again in the destructor.
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit is lifted before the handler returns, so the signal stays ignored for as long as
    // the limit holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would lift the limit when it is destroyed, while the original is still in use.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

TEST(SimulatedDeviceTest, ASaveThatCannotCompleteLeavesTheOldFile) {
    test_support::TempDirectory directory;
    const std::string path = directory.Path() + "flash.state";
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
    device.SaveState(path);
    // Taken before the cell changes, so it equals the file on disk and differs from the state that
    // the failing save tries to write.
    const std::string old = SavedState(device);
    const uint8_t zero = 0;
    device.OverwriteFlash(0x00000004, &zero, 1);
    {
        // The limit lasts only for this block, so the checks after it run without it.
        const FileSizeLimit limit(4096);  // the state file has 3.8 MB
        try {
            device.SaveState(path);
            ADD_FAILURE() << "the state was saved on a full disk";
        } catch (const std::runtime_error& error) {
            const std::string prefix = "cannot save the state file " + path + ": ";
            EXPECT_EQ(std::string(error.what()).compare(0, prefix.size(), prefix), 0) << error.what();
        }
    }
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) == old)
        << "the old file changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file remains";
}

TEST(SimulatedDeviceTest, RunThatFaultsReportsThePlace) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    // Nothing can be read at 0x20000000, so the first instruction fetch fails. The run must stop
    // there, before the breakpoint at 0x20000100, and give the address of the failed fetch.
    device.Processor().SetProgramCounter(0x20000000);
    const sim::Cpu::Stop stop = device.RunUntilStop({0x20000100}, 1000);
    EXPECT_EQ(stop.kind, sim::Cpu::Stop::Kind::kMemoryFault);
    EXPECT_EQ(stop.uiPc, 0x20000000u);
}

}  // namespace
