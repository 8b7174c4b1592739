// GDB's flash packets as every server end of this project answers them (remote::FlashPackets): what an erase
// accepts, how written data is collected, and what the load is handed.
#include <gtest/gtest.h>

#include "remote/FlashPackets.h"
#include "remote/MemoryMapXml.h"
#include "remote/Packet.h"

namespace {

using remote::FlashBlock;
using remote::FlashPackets;

// Two flash regions that meet (0x0-0x1FFF and 0x2000-0x5FFF) and one apart from them (0x10000-0x10FFF).
FlashPackets Flash() {
    return FlashPackets({{0x10000, 0x1000}, {0x2000, 0x4000}, {0x0, 0x2000}});
}

std::string WritePacket(uint32_t address, const std::string& bytes) {
    char head[32];
    std::snprintf(head, sizeof head, "vFlashWrite:%x:", address);
    return head + remote::EscapeBinary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Text(const FlashBlock& block) {
    return std::string(block.vBytes.begin(), block.vBytes.end());
}

TEST(FlashPacketsTest, AnEraseMustLieInFlash) {
    FlashPackets flash = Flash();
    const auto never = [](const std::vector<FlashBlock>&) -> bool {
        ADD_FAILURE() << "nothing is loaded by an erase";
        return false;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"vFlashErase:0,2000", "OK"},     {"vFlashErase:1000,3000", "OK"},  // across regions that meet
        {"vFlashErase:5000,2000", "E01"}, {"vFlashErase:ffff,2", "E01"},    // past the end, in the gap
        {"vFlashErase:10000,1000", "OK"}, {"vFlashErase:0,0", "E01"},
        {"vFlashErase:0", "E00"},         {"vFlashErase:100000000,10", "E00"},
    };
    for (const auto& [packet, reply] : cases) {
        EXPECT_EQ(flash.Answer(packet, never), std::optional<std::string>(reply)) << packet;
    }
    EXPECT_EQ(flash.Answer("vFlashDone", never), std::optional<std::string>("OK")) << "nothing was written";
    EXPECT_EQ(flash.Answer("vMustReplyEmpty", never), std::nullopt);
}

// Writes overlap, meet and leave gaps; the load gets one block per run, later bytes over earlier ones, and
// bytes that must be escaped arrive as written.
TEST(FlashPacketsTest, TheLoadGetsTheWrittenRunsInAddressOrderTheLaterWriteWinning) {
    FlashPackets flash = Flash();
    std::vector<FlashBlock> loaded;
    const auto load = [&](const std::vector<FlashBlock>& blocks) {
        loaded = blocks;
        return true;
    };
    for (const std::string& packet :
         {WritePacket(0x10000, "far"), WritePacket(0x1FFC, "abcd"), WritePacket(0x2000, "efgh"),
          WritePacket(0x1FFE, "XY"), WritePacket(0x1FF8, "0123"), WritePacket(0x2008, "#$}*"),
          WritePacket(0x2004, "ijkl"), WritePacket(0x1FFA, "__")}) {
        EXPECT_EQ(flash.Answer(packet, load), std::optional<std::string>("OK")) << packet;
    }
    EXPECT_EQ(flash.Answer(WritePacket(0x5FFE, "abc"), load), std::optional<std::string>("E01"));
    EXPECT_EQ(flash.Answer("vFlashWrite:zz:abc", load), std::optional<std::string>("E00"));
    EXPECT_EQ(flash.Answer("vFlashWrite:100", load), std::optional<std::string>("E00"));
    ASSERT_EQ(flash.Answer("vFlashDone", load), std::optional<std::string>("OK"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].uiAddress, 0x1FF8u);
    EXPECT_EQ(Text(loaded[0]), "01__abXYefghijkl#$}*");
    EXPECT_EQ(loaded[1].uiAddress, 0x10000u);
    EXPECT_EQ(Text(loaded[1]), "far");
}

// The next load starts empty, also after a failed one, which GDB is told.
TEST(FlashPacketsTest, EachLoadStartsEmpty) {
    FlashPackets flash = Flash();
    std::vector<std::vector<FlashBlock>> loads;
    bool succeed = false;
    const auto load = [&](const std::vector<FlashBlock>& blocks) {
        loads.push_back(blocks);
        return succeed;
    };
    ASSERT_EQ(flash.Answer(WritePacket(0x100, "first"), load), std::optional<std::string>("OK"));
    EXPECT_EQ(flash.Answer("vFlashDone", load), std::optional<std::string>("E01"));
    succeed = true;
    ASSERT_EQ(flash.Answer(WritePacket(0x200, "second"), load), std::optional<std::string>("OK"));
    EXPECT_EQ(flash.Answer("vFlashDone", load), std::optional<std::string>("OK"));
    ASSERT_EQ(loads.size(), 2u);
    ASSERT_EQ(loads[1].size(), 1u);
    EXPECT_EQ(loads[1][0].uiAddress, 0x200u);
    EXPECT_EQ(Text(loads[1][0]), "second");
}

TEST(FlashPacketsTest, TheMemoryMapFeatureIsOfferedOnce) {
    EXPECT_EQ(remote::WithMemoryMapFeature("PacketSize=4000;QStartNoAckMode+"),
              "PacketSize=4000;QStartNoAckMode+;qXfer:memory-map:read+");
    EXPECT_EQ(remote::WithMemoryMapFeature("qXfer:memory-map:read+;PacketSize=400"),
              "qXfer:memory-map:read+;PacketSize=400");
    EXPECT_EQ(remote::WithMemoryMapFeature(""), "qXfer:memory-map:read+");
}

}  // namespace
