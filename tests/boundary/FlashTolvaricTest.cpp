/*
 * Checks which addresses the device counts as flash and which state NotifyEvent clears. The tests
 * fill in the device's range descriptions directly, then vary what the host supplies: the memory
 * map word and the automatic ECC property. Both are read through the host, so they must be set
 * before the query they should affect.
 */
#include <gtest/gtest.h>

#include "DeviceFixture.h"

using test_support::DeviceFixture;
using test_support::FailureText;

namespace {

class FlashTolvaricTest : public DeviceFixture {
  protected:
    FlashTolvaricTest() {
        // A flag for presence, then the first and last address of the main range and of the
        // correction range. Last addresses are inclusive: 0x002FFFFF is flash and 0x00300000 is
        // not.
        device->m_ProgramFlash = {true, 0x00000000, 0x002FFFFF, 0x00400000, 0x0045FFFF};
        device->m_DataFlashOtp = {false, 0xF0000000, 0xF0001FFF, 0xF0100000, 0xF0100FFF};
    }

    bool IsFlash(uint32_t memoryMapWord, uint32_t address) {
        host.WriteWord(0xFFFFFFC4, memoryMapWord);
        return device->IsFlashAddress(address);
    }
};

// With word 5 both ranges move up by 0x08000000. For example, 0x082FFFFF - 0x08000000 =
// 0x002FFFFF, the last main address, and 0x08400000 stands for 0x00400000, the first correction
// address.
TEST_F(FlashTolvaricTest, MemoryMapWordFiveMovesFlashUpByTheAliasOffset) {
    struct Case {
        uint32_t memoryMap;
        uint32_t address;
        bool expected;
    };
    const Case cases[] = {
        {5, 0x08000000, true},  {5, 0x00000000, false}, {5, 0x082FFFFF, true},   {5, 0x08300000, false},
        {10, 0x00000000, true}, {10, 0x002FFFFF, true}, {10, 0x00300000, false}, {10, 0x08000000, false},
        {5, 0x08400000, true},  {10, 0x0045FFFF, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFlash(c.memoryMap, c.address), c.expected)
            << "word " << c.memoryMap << " address 0x" << std::hex << c.address;
    }
}

TEST_F(FlashTolvaricTest, CorrectionRangesAreFlashUnlessAutomaticEccIsOn) {
    // The absent case has to come first, because the loop sets the property and does not remove it
    // again.
    const std::pair<const char*, bool> cases[] = {{nullptr, true}, {"0", true}, {"true", true}, {"1", false}};
    for (const auto& [setting, expected] : cases) {
        if (setting != nullptr) {
            host.SetOption("FlashAutoECCSetting", setting);
        }
        EXPECT_EQ(IsFlash(10, 0x00400010), expected) << (setting ? setting : "absent");
        // The main range does not depend on the option.
        EXPECT_TRUE(IsFlash(10, 0x00000010));
    }
}

TEST_F(FlashTolvaricTest, RangeMarkedNotPresentIsNeverTested) {
    EXPECT_FALSE(IsFlash(10, 0xF0000010));
    EXPECT_FALSE(IsFlash(10, 0xF0100010));
}

TEST_F(FlashTolvaricTest, FailingMemoryMapReadEndsTheQuery) {
    host.FailOn("ReadMemory", 1, "read failed");
    EXPECT_EQ(FailureText([&] { device->IsFlashAddress(0); }), "read failed");
}

TEST_F(FlashTolvaricTest, NotifyEventEndsTheWriteCycleKeepingEraseStateForCodeFour) {
    for (uint32_t code : {3u, 4u, 7u}) {
        // The state is filled again for every code, since the previous event has cleared parts of
        // it.
        device->m_bFlashErased = true;
        device->m_bDeviceInitialized = true;
        device->m_vErasedSectors.assign(2, FlashSector{});
        device->m_vRanges.assign(1, AddressRange{0, 0xFF});
        device->NotifyEvent(code);
        const bool keepsErase = code == 4;
        EXPECT_EQ(device->m_bFlashErased, keepsErase) << code;
        EXPECT_EQ(device->m_vErasedSectors.size(), keepsErase ? 2u : 0u) << code;
        EXPECT_FALSE(device->m_bDeviceInitialized) << code;
        EXPECT_TRUE(device->m_vRanges.empty()) << code;
    }
}

}  // namespace
