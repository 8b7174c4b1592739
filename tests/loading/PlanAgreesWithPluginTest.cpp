// The load's plan and the plug-in cut an image the same way: for images across sector and bank ends, in
// range mode, with OTP data and with correction bytes, the plug-in over the simulated chip writes exactly the
// image bytes that the plan says it writes, and leaves every other byte of the image erased.
#include <gtest/gtest.h>

#include <algorithm>

#include "../e2e/PluginFixture.h"
#include "LoadingFixture.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/RangeList.h"

namespace loading {

using flashkit::DeviceDescription;
using flashkit::PropertyMap;

namespace {

using flashkit::LoadPlan;

struct LoadCase {
    std::string name;
    std::vector<image::ImageBlock> image;
    Settings settings;
};

// The device's erasable sectors in address order, and its OTP areas.
struct Areas {
    std::vector<FlashSector> sectors;
    std::vector<FlashSector> otp;
};

Areas AreasOf(const DeviceDescription& device) {
    Areas areas;
    for (const FlashSector& sector : device.vSectors) {
        (sector.sNumber == "-1" ? areas.otp : areas.sectors).push_back(sector);
    }
    std::sort(areas.sectors.begin(), areas.sectors.end(),
              [](const FlashSector& a, const FlashSector& b) { return a.uiStartAddress < b.uiStartAddress; });
    return areas;
}

uint32_t EndOf(const FlashSector& sector) {
    return sector.uiStartAddress + sector.uiLength;
}

// Two banks, an OTP area and correction bytes, where the cases lie.
bool HasEveryArea(const DeviceDescription& device) {
    const Areas areas = AreasOf(device);
    return areas.sectors.size() >= 2 && !areas.otp.empty() && areas.sectors[0].uiCorrectionLength != 0 &&
           std::any_of(areas.sectors.begin(), areas.sectors.end(),
                       [&](const FlashSector& sector) { return sector.sBank != areas.sectors[0].sBank; });
}

std::string RangeText(uint32_t low, uint32_t high) {
    return flashkit::RangeListText({{low, high}});
}

// Cases placed on the device's own layout (which HasEveryArea checks): its first two sectors, the first
// sector of another bank, its first OTP area and the first sector's correction bytes.
std::vector<LoadCase> CasesFor(const DeviceDescription& device) {
    const Areas areas = AreasOf(device);
    const FlashSector& first = areas.sectors.at(0);
    const FlashSector& second = areas.sectors.at(1);
    const FlashSector& other =
        *std::find_if(areas.sectors.begin(), areas.sectors.end(),
                      [&](const FlashSector& sector) { return sector.sBank != first.sBank; });
    const image::ImageBlock data = Block(first.uiStartAddress, 0x20);
    const image::ImageBlock otp = Block(areas.otp.at(0).uiStartAddress, 0x20, 7);
    return {
        {"across a sector end", {Block(EndOf(first) - 0x20, 0x40)}, {}},
        {"ranges cut blocks across a sector end",
         {Block(EndOf(first) - 0x40, 0x80), Block(second.uiStartAddress + 0x100, 0x40, 3)},
         InRanges(flashkit::RangeListText({{EndOf(first) - 0x20, EndOf(first) + 0xF},
                                           {second.uiStartAddress + 0x110, second.uiStartAddress + 0x11F}}))},
        {"a range holding a sector's last address",
         {Block(EndOf(first) - 0x30, 0x20)},
         InRanges(RangeText(EndOf(first) - 0x20, EndOf(first) - 1))},
        {"two banks", {Block(EndOf(first) - 0x10, 0x10), Block(other.uiStartAddress, 0x20, 5)}, {}},
        {"a range in the second bank only",
         {data, Block(other.uiStartAddress, 0x20, 5)},
         InRanges(RangeText(other.uiStartAddress, other.uiStartAddress + 0x1F))},
        {"OTP data skipped", {data, otp}, {{"FlashEnableOTP", "0"}}},
        {"OTP data written", {data, otp}, {{"FlashEnableOTP", "1"}}},
        {"correction bytes written",
         {Block(first.uiStartAddress, 0x40), Block(first.uiCorrectionStartAddress, 8, 11)},
         {}},
    };
}

class PlanAgreesWithPluginTest : public ::testing::TestWithParam<e2e::ChipCase> {};

TEST_P(PlanAgreesWithPluginTest, ThePluginWritesWhatThePlanWrites) {
    const DeviceDescription layout = [] {
        e2e::PluginSession session(GetParam().chip, GetParam().cpu);
        return flashkit::DescribeDevice(session.host, "TV57 board", GetParam().cpu);
    }();
    ASSERT_TRUE(layout.Available());
    ASSERT_TRUE(HasEveryArea(layout));
    for (const LoadCase& c : CasesFor(layout)) {
        SCOPED_TRACE(c.name);
        e2e::PluginSession session(GetParam().chip, GetParam().cpu);
        ASSERT_NE(session.flash, nullptr);
        ASSERT_TRUE(session.Available());
        const PropertyMap properties = LoadProperties(c.settings);
        for (const auto& property : properties) {
            session.host.SetOption(property.first, property.second);
        }
        const LoadPlan plan(c.image, properties, layout);
        ASSERT_NE(plan.WrittenBytes(), 0u);
        for (const image::ImageBlock& block : c.image) {
            ASSERT_EQ(session.Flash(block.uiAddress, block.vBytes.size()),
                      std::vector<uint8_t>(block.vBytes.size(), flashkit::kErasedValue))
                << "the chip starts erased at " << Span{block.uiAddress, block.vBytes.size()};
        }

        for (const image::ImageBlock& block : c.image) {
            EXPECT_EQ(session.Write(block.uiAddress, block.vBytes), "");
        }
        EXPECT_EQ(e2e::PluginSession::Text(session.flash->NotifyEvent(1)), "");

        uint64_t written = 0;
        for (const image::ImageBlock& block : c.image) {
            std::vector<uint8_t> expected = block.vBytes;
            for (size_t i = 0; i < expected.size(); ++i) {
                if (!plan.Writes(static_cast<uint32_t>(block.uiAddress + i))) {
                    expected[i] = flashkit::kErasedValue;
                }
            }
            const std::vector<uint8_t> flash = session.Flash(block.uiAddress, block.vBytes.size());
            EXPECT_EQ(flash, expected) << "at " << Span{block.uiAddress, block.vBytes.size()};
            written += static_cast<uint64_t>(std::count_if(
                flash.begin(), flash.end(), [](uint8_t b) { return b != flashkit::kErasedValue; }));
        }
        EXPECT_EQ(written, plan.WrittenBytes());
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedChips, PlanAgreesWithPluginTest, ::testing::ValuesIn(e2e::kChipCases),
                         e2e::ChipCaseName);

}  // namespace
}  // namespace loading
