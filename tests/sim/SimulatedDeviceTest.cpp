#include "sim/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "TempDirectory.h"

namespace {

std::vector<uint8_t> Read(sim::SimulatedDevice& device, uint32_t address, size_t count) {
    std::vector<uint8_t> bytes(count);
    device.ReadMemory(address, bytes.data(), count);
    return bytes;
}

TEST(SimulatedDeviceTest, FixedWordsAreInTheTargetByteOrder) {
    sim::SimulatedDevice bigEndian(sim::LoadShippedChip("tv5701-r4be"));
    sim::SimulatedDevice littleEndian(sim::LoadShippedChip("tv5702-r4le"));
    EXPECT_EQ(Read(bigEndian, 0xFFFFFFF0, 4), (std::vector<uint8_t>{0x80, 0x2A, 0xAD, 0x05}));
    EXPECT_EQ(Read(littleEndian, 0xFFFFFFF0, 4), (std::vector<uint8_t>{0x05, 0xAD, 0x2A, 0x80}));
    EXPECT_EQ(Read(bigEndian, 0xF0080168, 2), (std::vector<uint8_t>{0x00, 0x42}));
    const std::vector<uint8_t> text = Read(bigEndian, 0xF00801E0, 256);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "TV5701-A R4BE 2318");
    EXPECT_EQ(Read(bigEndian, 0x00000000, 4), std::vector<uint8_t>(4, 0xFF)) << "flash comes erased";
}

TEST(SimulatedDeviceTest, FlashIsWrittenOnlyThroughTheController) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    const uint8_t zero[4] = {};
    for (uint32_t address : {0x00000000u, 0x00400000u, 0xF0000000u, 0xF0041FFEu, 0xF023FFFDu}) {
        EXPECT_THROW(device.WriteMemory(address, zero, 4), std::runtime_error) << std::hex << address;
    }
    EXPECT_THROW(device.ReadMemory(0x20000000, std::vector<uint8_t>(4).data(), 4), std::runtime_error);
    EXPECT_THROW(device.ReadMemory(0xFFF87002, std::vector<uint8_t>(4).data(), 4), std::runtime_error)
        << "controller registers take aligned words";
    device.WriteMemory(0x0803FFFC, zero, 4);
}

TEST(SimulatedDeviceTest, ResetRestoresRegistersAndKeepsMemory) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5703-m3be"));
    const std::vector<uint8_t> word = {1, 2, 3, 4};
    device.WriteMemory(0xFFFFFF48, word.data(), 4);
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
        sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
        device.OverwriteFlash(0x00123450, data.data(), data.size());
        device.OverwriteFlash(0xF0041FFC, data.data(), data.size());
        device.SaveState(path);
    }
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5701-r4be"));
    device.LoadState(path);
    EXPECT_EQ(Read(device, 0x00123450, 4), data);
    EXPECT_EQ(Read(device, 0xF0041FFC, 4), data);
    EXPECT_EQ(Read(device, 0x00123454, 4), std::vector<uint8_t>(4, 0xFF));
    device.EraseAllFlash();
    EXPECT_EQ(Read(device, 0x00123450, 4), std::vector<uint8_t>(4, 0xFF));

    // A truncated file and a file that is no state file are refused and change nothing.
    std::vector<char> bytes((std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf())),
                            std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    EXPECT_THROW(device.LoadState(path), std::runtime_error);
    std::ofstream(path, std::ios::trunc) << "not a state";
    EXPECT_THROW(device.LoadState(path), std::runtime_error);
    EXPECT_EQ(Read(device, 0x00123450, 4), std::vector<uint8_t>(4, 0xFF));
}

TEST(SimulatedDeviceTest, RunThatFaultsReportsThePlace) {
    sim::SimulatedDevice device(sim::LoadShippedChip("tv5702-r4le"));
    device.Processor().SetProgramCounter(0x20000000);
    const std::string error = device.Run({0x20000100}, 1000);
    EXPECT_NE(error.find("Target stopped at PC 0x20000000"), std::string::npos) << error;
}

}  // namespace
