// The flash controller's command interface, driven through its registers as a debugger could reach them.
#include "sim/FlashController.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/FlashControllerRegisters.h"
#include "sim/SimulatedDevice.h"

namespace {

constexpr uint32_t kController = 0xFFF87000;

// Each test gets a fresh device, so programmed cells and injected faults do not carry over from
// one test to the next.
class FlashControllerTest : public ::testing::Test {
  protected:
    FlashControllerTest() : device(sim::LoadShippedChip("tv5701-r4be")) {}

    // The chip is big-endian, so the most significant byte goes to the lowest address. All four
    // bytes go out in one call, as one register access.
    void Set(uint32_t offset, uint32_t value) {
        const std::vector<uint8_t> bytes = {static_cast<uint8_t>(value >> 24),
                                            static_cast<uint8_t>(value >> 16),
                                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        device.WriteMemory(kController + offset, bytes.data(), 4);
    }
    uint32_t Get(uint32_t offset) {
        uint8_t bytes[4];
        device.ReadMemory(kController + offset, bytes, 4);
        // The first three bytes are widened to unsigned before the shift; as a plain int, a byte
        // of 0x80 or more would reach the sign bit when shifted by 24.
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    }
    // Runs one command from a cleared status; returns the status bits.
    uint32_t Command(uint32_t command, uint32_t address, uint32_t data = 0, uint32_t control = 0) {
        // Status bits outlast a command, so they are cleared first. The command register comes
        // last because writing it starts the command, which uses the control, address and data set
        // before.
        Set(TVFMC_REG_COMMAND, TVFMC_CMD_CLEAR_STATUS);
        Set(TVFMC_REG_CONTROL, control);
        Set(TVFMC_REG_ADDRESS, address);
        Set(TVFMC_REG_DATA, data);
        Set(TVFMC_REG_COMMAND, command);
        return Get(TVFMC_REG_STATUS);
    }
    std::vector<uint8_t> Cells(uint32_t address, size_t count) {
        std::vector<uint8_t> bytes(count);
        device.ReadMemory(address, bytes.data(), count);
        return bytes;
    }

    sim::SimulatedDevice device;
};

TEST_F(FlashControllerTest, CommandsReportTheirFaults) {
    // The cases run in order on one device. OTP can be programmed once it is enabled, but erasing
    // it is refused even then. Correction bytes can be programmed but not erased by an address of
    // their own.
    const struct {
        const char* what;
        uint32_t command;
        uint32_t address;
        uint32_t control;
        uint32_t status;
    } cases[] = {
        {"program main flash", TVFMC_CMD_PROGRAM, 0x00000010, 0, 0},
        {"program unaligned", TVFMC_CMD_PROGRAM, 0x00000012, 0, TVFMC_STAT_ADDRESS_FAIL},
        {"program outside flash", TVFMC_CMD_PROGRAM, 0x08000000, 0, TVFMC_STAT_ADDRESS_FAIL},
        {"program correction bytes", TVFMC_CMD_PROGRAM, 0x00400010, 0, 0},
        {"program OTP without enable", TVFMC_CMD_PROGRAM, 0xF0000000, 0, TVFMC_STAT_PROTECTED},
        {"program OTP enabled", TVFMC_CMD_PROGRAM, 0xF0000000, TVFMC_CTL_OTP_ENABLE, 0},
        {"erase OTP", TVFMC_CMD_ERASE_SECTOR, 0xF0002000, TVFMC_CTL_OTP_ENABLE, TVFMC_STAT_PROTECTED},
        {"erase inside a sector", TVFMC_CMD_ERASE_SECTOR, 0x00020004, 0, TVFMC_STAT_ADDRESS_FAIL},
        {"erase correction bytes", TVFMC_CMD_ERASE_SECTOR, 0x00400000, 0, TVFMC_STAT_ADDRESS_FAIL},
        {"erase sector", TVFMC_CMD_ERASE_SECTOR, 0x00180000, 0, 0},
        {"unknown command", 0x80, 0x00000000, 0, TVFMC_STAT_COMMAND_FAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Command(c.command, c.address, 0x12345678, c.control), c.status) << c.what;
    }
}

TEST_F(FlashControllerTest, ProgrammingClearsBitsInTargetByteOrder) {
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x100, 0x1234567F), 0u);
    EXPECT_EQ(Cells(0x100, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x7F}));
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x100, 0x12345670), 0u) << "clearing more bits is fine";
    // The last byte is 0x70 by now and 0x78 would need bit 3 to go from 0 back to 1. The refused
    // word leaves the cells as they were.
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x100, 0x12345678), TVFMC_STAT_PROGRAM_FAIL) << "0 to 1 is not";
    EXPECT_EQ(Cells(0x100, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x70}));
}

TEST_F(FlashControllerTest, ProgrammingMovesTheAddressOnOnlyWhenItSucceeds) {
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x100, 0x11111111), 0u);
    EXPECT_EQ(Get(TVFMC_REG_ADDRESS), 0x104u);
    // The registers are written directly because Command would set the address again; this word
    // has to land at 0x104, where the first one left it.
    Set(TVFMC_REG_DATA, 0x22222222);
    Set(TVFMC_REG_COMMAND, TVFMC_CMD_PROGRAM);
    EXPECT_EQ(Get(TVFMC_REG_STATUS), 0u);
    EXPECT_EQ(Cells(0x100, 8), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
    // 0x33 over 0x11 needs bits that are already 0 to become 1.
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x100, 0x33333333), TVFMC_STAT_PROGRAM_FAIL);
    EXPECT_EQ(Get(TVFMC_REG_ADDRESS), 0x100u) << "a failed word keeps its address";
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x102), TVFMC_STAT_ADDRESS_FAIL);
    EXPECT_EQ(Get(TVFMC_REG_ADDRESS), 0x102u);
    EXPECT_EQ(Command(TVFMC_CMD_ERASE_SECTOR, 0x0), 0u);
    EXPECT_EQ(Get(TVFMC_REG_ADDRESS), 0x0u) << "only programming moves on";
}

TEST_F(FlashControllerTest, StatusBitsStayUntilClearedByWritingThem) {
    Command(TVFMC_CMD_PROGRAM, 0x3);
    // Sent without Command, which would clear the address fault of the line before. Writing a bit
    // to the status register then clears that bit and leaves the other.
    Set(TVFMC_REG_COMMAND, 0x80);
    EXPECT_EQ(Get(TVFMC_REG_STATUS), TVFMC_STAT_ADDRESS_FAIL | TVFMC_STAT_COMMAND_FAIL);
    Set(TVFMC_REG_STATUS, TVFMC_STAT_COMMAND_FAIL);
    EXPECT_EQ(Get(TVFMC_REG_STATUS), TVFMC_STAT_ADDRESS_FAIL);
}

TEST_F(FlashControllerTest, StuckBitsAndFailingSectorsFailTheirCommands) {
    // Bit 0 of the second byte stays 1, so programming zeros leaves 00 01 and fails. The next
    // fault is the reverse: a bit held at 0 cannot reach the 1 an erase needs.
    device.Faults().StickBit(0x00008001, 0, true);
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x00008000, 0x00000000), TVFMC_STAT_PROGRAM_FAIL);
    EXPECT_EQ(Cells(0x00008000, 2), (std::vector<uint8_t>{0x00, 0x01}));
    device.Faults().StickBit(0x00010003, 7, false);
    EXPECT_EQ(Command(TVFMC_CMD_ERASE_SECTOR, 0x00010000), TVFMC_STAT_ERASE_FAIL);
    device.Faults().FailSector(0x00018000);
    EXPECT_EQ(Command(TVFMC_CMD_ERASE_SECTOR, 0x00018000), TVFMC_STAT_ERASE_FAIL);
    EXPECT_EQ(Command(TVFMC_CMD_PROGRAM, 0x00018000, 0), TVFMC_STAT_PROGRAM_FAIL);
    device.Faults().Clear();
    // The sector erases again once the faults are cleared.
    EXPECT_EQ(Command(TVFMC_CMD_ERASE_SECTOR, 0x00018000), 0u);
}

TEST_F(FlashControllerTest, EraseLeavesNeighbourSectorsAlone) {
    ASSERT_EQ(Command(TVFMC_CMD_PROGRAM, 0x0001FFFC, 0), 0u);
    ASSERT_EQ(Command(TVFMC_CMD_PROGRAM, 0x00020000, 0), 0u);
    // One correction byte covers 8 data bytes, so those of sector 4 start at 0x00400000 +
    // 0x00020000 / 8 = 0x00404000. Each pair of words lies on the two sides of a sector boundary,
    // and erasing sector 4 may clear only the second of each.
    ASSERT_EQ(Command(TVFMC_CMD_PROGRAM, 0x00403FFC, 0), 0u);  // correction bytes of sector 3
    ASSERT_EQ(Command(TVFMC_CMD_PROGRAM, 0x00404000, 0), 0u);  // correction bytes of sector 4
    EXPECT_EQ(Command(TVFMC_CMD_ERASE_SECTOR, 0x00020000), 0u);
    EXPECT_EQ(Cells(0x0001FFFC, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Cells(0x00403FFC, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(FlashControllerCodeTest, CorrectionCodeOfErasedDataIsErased) {
    const uint8_t erased[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t data[8] = {1, 2, 4, 8, 0, 0, 0, 0x80};
    EXPECT_EQ(sim::FlashController::CorrectionCode(erased), 0xFF);
    // Both results fit the inverted XOR of the eight bytes: eight times 0xFF gives 0, inverted
    // 0xFF, and 1, 2, 4, 8 and 0x80 give 0x8F, inverted 0x70. The cast drops the upper bits that ~
    // sets in an int.
    EXPECT_EQ(sim::FlashController::CorrectionCode(data), static_cast<uint8_t>(~0x8F));
}

}  // namespace
