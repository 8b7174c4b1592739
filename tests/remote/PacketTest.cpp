// The framing of the remote protocol: checksums, escaping, run-length encoding and the cutting of a byte
// stream into acks, interrupts and packets.
#include <gtest/gtest.h>

#include "remote/Packet.h"

namespace {

using remote::PacketReader;
using remote::StreamEvent;

// Feeds literal strings to the packet functions and then a whole stream to PacketReader. The
// functions take bytes or text and answer malformed input with std::nullopt. The reader keeps
// state between calls: Feed() adds bytes, Next() takes events off the front until nothing complete
// is left, and Pending() tells what still waits.
TEST(PacketTest, FramesCarryTheirChecksum) {
    EXPECT_EQ(remote::FramePacket("OK"), "$OK#9a");
    EXPECT_EQ(remote::FramePacket(""), "$#00");
    EXPECT_EQ(remote::FramePacket("m8000000,4"), "$m8000000,4#25");
}

TEST(PacketTest, BinaryDataIsEscapedAndBack) {
    const std::vector<uint8_t> bytes = {'#', '$', '}', '*', 0x00, 0xFF, 'a'};
    const std::string escaped = remote::EscapeBinary(bytes.data(), bytes.size());
    // A special byte becomes '}' followed by the byte XOR 0x20, so '#' (0x23) gives 0x03 and '*'
    // (0x2a) gives 0x0a. The length 11 is spelled out because of the embedded zero byte, and the
    // literal is split so that the 'a' is not read as another digit of \xff.
    EXPECT_EQ(escaped, std::string("}\x03}\x04}]}\x0a\x00\xff"
                                   "a",
                                   11));
    EXPECT_EQ(remote::UnescapeBinary(escaped), bytes);
    EXPECT_EQ(remote::UnescapeBinary("ab}"), std::nullopt);
}

TEST(PacketTest, RunLengthEncodingExpands) {
    struct Case {
        const char* text;
        std::optional<std::string> expanded;
    };
    const Case cases[] = {
        {"0* ", std::string("0000")},         // ' ' is 32: three more
        {"ab*\"c", std::string("abbbbbbc")},  // '"' is 34: five more
        {"*x", std::nullopt},
        {"a*", std::nullopt},
        {"plain", std::string("plain")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remote::ExpandRunLength(c.text), c.expanded) << c.text;
    }
}

TEST(PacketTest, HexTextAndNumbers) {
    const std::vector<uint8_t> bytes = {0x00, 0x1f, 0xa0};
    EXPECT_EQ(remote::HexText(bytes.data(), bytes.size()), "001fa0");
    EXPECT_EQ(remote::HexBytes("001FA0"), bytes);
    EXPECT_EQ(remote::HexBytes("0g"), std::nullopt);
    EXPECT_EQ(remote::HexBytes("123"), std::nullopt);
    EXPECT_EQ(remote::HexNumber("fffffffc"), 0xFFFFFFFCull);
    EXPECT_EQ(remote::HexNumber(""), std::nullopt);
    // Seventeen hex digits need 68 bits, more than a 64-bit number holds.
    EXPECT_EQ(remote::HexNumber("12345678901234567"), std::nullopt);
}

TEST(PacketTest, TheReaderCutsTheStreamIntoEvents) {
    PacketReader reader;
    // The junk before '-' gives no event and "$par" stays buffered, which leaves five events.
    const std::string stream = "+$OK#9a\x03junk-$bad#00$par";
    reader.Feed(stream.data(), stream.size());
    std::vector<StreamEvent> events;
    while (std::optional<StreamEvent> event = reader.Next()) {
        events.push_back(*event);
    }
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, StreamEvent::Kind::kAck);
    EXPECT_EQ(events[1].sPayload, "OK");
    EXPECT_TRUE(events[1].bChecksumValid);
    EXPECT_EQ(events[2].kind, StreamEvent::Kind::kInterrupt);
    EXPECT_EQ(events[3].kind, StreamEvent::Kind::kNack);
    EXPECT_EQ(events[4].sPayload, "bad");
    // The characters of "bad" add up to 0x127, so 00 does not match 27; the packet is still
    // delivered, marked invalid.
    EXPECT_FALSE(events[4].bChecksumValid);
    // The unfinished packet waits for the rest.
    reader.Feed("tial#", 5);
    // The '#' ends the payload, but both checksum digits are still to come.
    EXPECT_FALSE(reader.Next().has_value());
    reader.Feed("2c", 2);
    const std::optional<StreamEvent> partial = reader.Next();
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->sPayload, "partial");
    EXPECT_EQ(reader.Pending(), 0u);
}

// However a frame is split over the reads, its packet comes whole and only with both checksum digits.
TEST(PacketTest, APacketIsCompleteOnlyOnceBothChecksumDigitsCame) {
    const std::string frame = "+$OK#9a";
    for (size_t split = 1; split < frame.size(); ++split) {
        PacketReader reader;
        reader.Feed(frame.data(), split);
        ASSERT_EQ(reader.Next()->kind, StreamEvent::Kind::kAck);
        EXPECT_FALSE(reader.Next().has_value()) << frame.substr(0, split);
        reader.Feed(frame.data() + split, frame.size() - split);
        const std::optional<StreamEvent> packet = reader.Next();
        ASSERT_TRUE(packet.has_value()) << split;
        EXPECT_EQ(packet->sPayload, "OK");
        EXPECT_TRUE(packet->bChecksumValid) << split;
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

// A payload of the bound passes; one byte more fails, whether it comes at once or never ends, and the reader
// holds no more than the bound meanwhile.
TEST(PacketTest, APacketPastTheBoundFails) {
    const std::string longest(remote::kLargestPayload, 'a');
    PacketReader reader;
    const std::string frame = remote::FramePacket(longest);
    reader.Feed(frame.data(), frame.size());
    EXPECT_EQ(reader.Next()->sPayload.size(), remote::kLargestPayload);

    const std::string overlong = remote::FramePacket(longest + "a");
    reader.Feed(overlong.data(), overlong.size());
    EXPECT_THROW(reader.Next(), remote::PacketTooLong);

    PacketReader endless;
    const std::string piece(4096, 'b');
    endless.Feed("$", 1);
    size_t fed = 1;
    try {
        for (; fed <= 2 * remote::kLargestPayload; fed += piece.size()) {
            EXPECT_FALSE(endless.Next().has_value());
            EXPECT_LE(endless.Pending(), remote::kLargestPayload + 1);
            endless.Feed(piece.data(), piece.size());
        }
        ADD_FAILURE() << "an endless packet was not given up on";
    } catch (const remote::PacketTooLong& error) {
        EXPECT_EQ(std::string(error.what()), "a packet longer than 2097152 bytes");
        EXPECT_LE(fed, remote::kLargestPayload + 1 + piece.size());
    }
}

}  // namespace
