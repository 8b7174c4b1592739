// The memory map GDB gets of a device: its RAM, one flash entry per run of equal sectors that follow each
// other, OTP areas only when asked for, nothing that cannot be erased.
#include <gtest/gtest.h>

#include "flashkit/FlashMemoryMap.h"

namespace {

using flashkit::DeviceDescription;
using remote::MemoryMapEntry;

FlashSector Area(const char* bank, const char* number, const char* type, uint32_t start, uint32_t length) {
    FlashSector sector;
    sector.sBank = bank;
    sector.sNumber = number;
    sector.sType = type;
    sector.uiStartAddress = start;
    sector.uiLength = length;
    return sector;
}

std::string Shown(const std::vector<MemoryMapEntry>& entries) {
    std::string text;
    for (const MemoryMapEntry& entry : entries) {
        char line[80];
        std::snprintf(line, sizeof line, "%s %X+%X/%X\n",
                      entry.kind == MemoryMapEntry::Kind::kRam ? "ram" : "flash", entry.uiStart,
                      entry.uiLength, entry.uiBlockSize);
        text += line;
    }
    return text;
}

TEST(FlashMemoryMapTest, OneFlashEntryPerRunOfEqualSectorsThatFollowEachOther) {
    DeviceDescription device;
    device.ram.uiStartAddress = 0x08000000;
    device.ram.uiLength = 0x40000;
    // Out of address order and across banks, as a description may list them.
    device.vSectors = {
        Area("1", "0", "Flash", 0x40000, 0x20000),  Area("0", "1", "Flash", 0x1000, 0x1000),
        Area("0", "0", "Flash", 0x0, 0x1000),       Area("0", "2", "Flash", 0x2000, 0x1000),
        Area("0", "3", "Flash", 0x4000, 0x1000),     // after a gap
        Area("0", "4", "Flash", 0x5000, 0x3000),     // of another size
        Area("0", "5", "Reserved", 0x8000, 0x1000),  // not erasable
        Area("1", "1", "Flash", 0x60000, 0x20000),  Area("0", "-1", "Otp", 0xF0000000, 0x2000),
        Area("1", "-1", "Otp", 0xF0002000, 0x2000),
    };
    EXPECT_EQ(Shown(flashkit::MemoryMapOf(device, false)),
              "flash 0+3000/1000\n"
              "flash 4000+1000/1000\n"
              "flash 5000+3000/3000\n"
              "flash 40000+40000/20000\n"
              "ram 8000000+40000/0\n");
    EXPECT_EQ(Shown(flashkit::MemoryMapOf(device, true)),
              "flash 0+3000/1000\n"
              "flash 4000+1000/1000\n"
              "flash 5000+3000/3000\n"
              "flash 40000+40000/20000\n"
              "ram 8000000+40000/0\n"
              "flash F0000000+4000/2000\n");
}

}  // namespace
