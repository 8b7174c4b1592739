// --keep-unwritten's bytes: in each touched sector, the bytes the image does not write from the first to the
// last that is not erased (the erased ones between them kept too), never past the sector's end, never of an
// OTP area or an untouched sector; the load made of them and the image; and the count of kept data bytes,
// where the erased ones between are not counted.
#include <gtest/gtest.h>

#include "LoadingFixture.h"
#include "ScriptedHost.h"
#include "flashkit/KeptBytes.h"
#include "flashkit/LoadPlan.h"

namespace loading {

using flashkit::DeviceDescription;

namespace {

using flashkit::LoadPlan;
using Bytes = std::vector<uint8_t>;

TEST(KeptBytesTest, KeepsTheUnwrittenBytesOfEachTouchedSector) {
    const DeviceDescription device = SmallDevice();
    test_support::ScriptedHost host;
    host.SetFillByte(flashkit::kErasedValue);
    host.WriteBytes(0xF00, {0x11});
    host.WriteBytes(0xF10, {0x22});
    host.WriteBytes(0xFF8, {0x33, 0x33});  // under the image: not kept
    host.WriteBytes(0x1010, {0x44});
    host.WriteBytes(0x1100, {0x55});
    host.WriteBytes(kOtp, {0x66});                  // OTP: never erased
    host.WriteBytes(kBank1Sector0 + 0x10, {0x77});  // untouched
    const std::vector<image::ImageBlock> image = {Block(0xFF0, 0x20), Block(kOtp + 8, 8)};
    const LoadPlan plan(image, LoadProperties({{"FlashEnableOTP", "1"}}), device);

    const std::vector<image::ImageBlock> kept = flashkit::ReadUnwrittenBytes(host, plan, device);
    ASSERT_EQ(SpansOf(kept), (std::vector<Span>{{0xF00, 0x11}, {0x1010, 0xF1}}));
    Bytes first(0x11, flashkit::kErasedValue);
    first.front() = 0x11;
    first.back() = 0x22;
    EXPECT_EQ(kept[0].vBytes, first);
    EXPECT_EQ(kept[1].vBytes.front(), 0x44);
    EXPECT_EQ(kept[1].vBytes.back(), 0x55);

    const flashkit::KeptCount all = flashkit::KeptBytesIn(kept, {{0, Bytes(0x2000)}});
    EXPECT_EQ(all.ullData, 4u);
    EXPECT_EQ(all.ullErased, 0x11u + 0xF1u - 4u);
    const flashkit::KeptCount part = flashkit::KeptBytesIn(kept, {{0xF08, Bytes(0x10)}});
    EXPECT_EQ(part.ullData, 1u);
    EXPECT_EQ(part.ullErased, 8u) << "0xF08-0xF17 holds 0xF08-0xF10 of the kept bytes";
}

TEST(KeptBytesTest, ASectorWithNothingButTheImageKeepsNothing) {
    const DeviceDescription device = SmallDevice();
    test_support::ScriptedHost host;
    host.SetFillByte(flashkit::kErasedValue);
    const image::ImageBlock image = Block(0x100, 0x10);
    host.WriteBytes(image.uiAddress, Bytes(0x10, 0));
    const LoadPlan plan({image}, LoadProperties(), device);
    EXPECT_TRUE(flashkit::ReadUnwrittenBytes(host, plan, device).empty());
}

TEST(KeptBytesTest, TheLoadHoldsTheImageAndTheKeptBytesInPieces) {
    const std::vector<image::ImageBlock> runs = {Block(0x100, 0x10), Block(0x200, 4, 2)};
    const std::vector<image::ImageBlock> kept = {Block(0xF8, 8, 3), Block(0x110, 8, 4)};
    const std::vector<image::ImageBlock> load = flashkit::WithKeptBytes(runs, kept, 0x10);
    EXPECT_EQ(SpansOf(load), (std::vector<Span>{{0xF8, 8}, {0x100, 0x10}, {0x110, 8}, {0x200, 4}}));
    EXPECT_EQ(load[0].vBytes, kept[0].vBytes);
    EXPECT_EQ(load[1].vBytes, runs[0].vBytes);
    EXPECT_EQ(load[2].vBytes, kept[1].vBytes);
    EXPECT_EQ(load[3].vBytes, runs[1].vBytes);
}

}  // namespace
}  // namespace loading
