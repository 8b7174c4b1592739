// The record of kept bytes on disk: what is written reads back the same, and a file that is not such a
// record, or one that is damaged anywhere, is refused with the reason instead of restoring wrong bytes.
#include <gtest/gtest.h>

#include <functional>

#include "flashkit/KeptBytesRecord.h"

namespace {

using flashkit::DecodeKeptBytes;
using flashkit::EncodeKeptBytes;
using flashkit::KeptBytesRecord;
using flashkit::KeptBytesRecordError;
using Bytes = std::vector<uint8_t>;

KeptBytesRecord Sample() {
    return {
        "tv5701-r4be", "patch.hex", 0x0123456789ABCDEFULL, {{0x100, {1, 2, 3}}, {0x7FFE, {0xFF, 0, 0xFF}}}};
}

// Where the sample's fields lie in its file.
constexpr size_t kVersionAt = 8;
constexpr size_t kTargetLengthAt = 20;
constexpr size_t kRunCountAt = 48;
constexpr size_t kSecondRunAt = 63;
constexpr size_t kSecondRunBytesAt = 71;

// The sample's file with the 32-bit field at `at` set to `value` and the checksum made right again, so that
// the field itself is what is wrong.
Bytes WithField(size_t at, uint32_t value) {
    Bytes bytes = EncodeKeptBytes(Sample());
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    bytes.resize(bytes.size() - 8);
    uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a, 64 bits
    for (const uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3ULL;
    }
    for (size_t i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<uint8_t>(hash >> (8 * i)));
    }
    return bytes;
}

TEST(KeptBytesRecordTest, ARecordReadsBackAsItWasWritten) {
    const KeptBytesRecord read = DecodeKeptBytes(EncodeKeptBytes(Sample()));
    EXPECT_EQ(read.sTarget, "tv5701-r4be");
    EXPECT_EQ(read.sImage, "patch.hex");
    EXPECT_EQ(read.ullLoadDigest, 0x0123456789ABCDEFULL);
    ASSERT_EQ(read.vRuns.size(), 2u);
    EXPECT_EQ(read.vRuns[1].uiAddress, 0x7FFEu);
    EXPECT_EQ(read.vRuns[1].vBytes, (Bytes{0xFF, 0, 0xFF}));
    EXPECT_EQ(WithField(kVersionAt, 1), EncodeKeptBytes(Sample())) << "the test's resealing is the writer's";
}

TEST(KeptBytesRecordTest, AForeignOrDamagedFileIsRefusedWithTheReason) {
    const Bytes whole = EncodeKeptBytes(Sample());
    const auto cut = [&](size_t keep) { return Bytes(whole.begin(), whole.begin() + keep); };
    Bytes flipped = whole;
    flipped[kSecondRunBytesAt + 1] ^= 0x01;
    const Bytes state = {'T', 'O', 'L', 'S', 'T', 'A', 'T', 'E', 0, 0, 0, 0, 0, 0, 0, 0};
    const std::pair<Bytes, std::string> cases[] = {
        {{}, "not a record of kept bytes"},
        {state, "not a record of kept bytes"},
        {cut(8), "damaged: cut short"},
        {cut(whole.size() - 1), "damaged: its checksum does not match"},
        {flipped, "damaged: its checksum does not match"},
        {WithField(kVersionAt, 2), "format version 2 is not one this tolflash reads"},
        {WithField(kTargetLengthAt, 0xFFFFFFFF), "damaged: the target's name is too long"},
        {WithField(kRunCountAt, 3), "damaged: cut short in the address of a run"},
        {WithField(kRunCountAt, 1), "damaged: bytes follow its last run"},
        {WithField(kSecondRunAt, 0x102), "overlap"},
        {WithField(kSecondRunAt, 0xFFFFFFFE), "leave the address space"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason + " (" + std::to_string(bytes.size()) + " bytes)");
        try {
            DecodeKeptBytes(bytes);
            ADD_FAILURE() << "taken";
        } catch (const KeptBytesRecordError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

}  // namespace
