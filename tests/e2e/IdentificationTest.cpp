// Identification of each simulated chip through the plug-in and its address queries.
#include <gtest/gtest.h>

#include "PluginFixture.h"

namespace e2e {
namespace {

using IdentificationTest = PluginTest;

TEST_P(IdentificationTest, FlashAvailableFindsTheDeviceAndItsFlash) {
    bool available = false;
    const char* operations = nullptr;
    ASSERT_EQ(PluginSession::Text(session.flash->FlashAvailable(&available, &operations)), "");
    EXPECT_TRUE(available);
    EXPECT_STREQ(operations, "Erase | BlankCheck | Profile | ProfileAndCompare");
    // The pair 0x002FFFFF and 0x00300000 pins the exact end of a flash area: the last byte belongs
    // to it, the next one does not.
    const struct {
        uint64_t address;
        bool flash;
    } cases[] = {{0x00000000, true}, {0x002FFFFF, true}, {0x00300000, false}, {0x0045FFFF, true},
                 {0xF0200000, true}, {0xF000E000, true}, {0x08000000, false}, {0xFFFFFFF0, false}};
    for (const auto& c : cases) {
        // Starting from the opposite of the expected answer makes a call that leaves its output
        // untouched fail.
        bool flash = !c.flash;
        ASSERT_EQ(PluginSession::Text(session.flash->IsFlashAddress(c.address, &flash)), "");
        EXPECT_EQ(flash, c.flash) << std::hex << c.address;
    }
    EXPECT_TRUE(session.host.Breakpoints().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, IdentificationTest, ::testing::ValuesIn(kChipCases), ChipCaseName);

TEST(UnknownChipTest, NoDescriptionMatchesSoFlashIsUnavailable) {
    // The CPU identifier is one that known chips use, so only the chip can be the reason for the
    // refusal.
    PluginSession session("unknown-device", "XR4ISA");
    ASSERT_NE(session.flash, nullptr);
    // Creation still succeeds, and Available() also expects an empty answer text: an unknown chip
    // is reported as unavailable, not as an error.
    EXPECT_FALSE(session.Available());
}

}  // namespace
}  // namespace e2e
