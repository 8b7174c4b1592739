// The target description reader on its own: how much of a server's description it is willing to read.
#include <gtest/gtest.h>

#include <string>

#include "RemoteTesting.h"
#include "remote/TargetDescription.h"

namespace {

using remote_testing::ErrorText;

// Each level includes the next one twice, nine levels deep: 2^9 - 1 documents, none nested too deeply.
std::string Level(const std::string& name) {
    const size_t depth = name == "target.xml" ? 0 : std::stoul(name);
    if (depth == 8) {
        return "<feature name='leaf'/>";
    }
    const std::string next = std::to_string(depth + 1);
    return "<target><xi:include href='" + next + "'/><xi:include href='" + next + "'/></target>";
}

TEST(TargetDescriptionTest, ReadsAtMostSixtyFourDocuments) {
    unsigned reads = 0;
    const auto read = [&](const std::string& name) {
        ++reads;
        return Level(name);
    };
    EXPECT_EQ(ErrorText([&] { remote::ReadTargetDescription(read); }),
              "the GDB server's target description takes more than 64 documents");
    EXPECT_EQ(reads, 64u);

    // A description of 64 documents is read whole.
    reads = 0;
    const auto wide = [&](const std::string& name) {
        ++reads;
        if (name != "target.xml") {
            return "<feature name='f" + name + "'/>";
        }
        std::string includes;
        for (int i = 1; i < 64; ++i) {
            includes += "<xi:include href='" + std::to_string(i) + "'/>";
        }
        return "<target>" + includes + "</target>";
    };
    EXPECT_EQ(remote::ReadTargetDescription(wide).vFeatures.size(), 63u);
    EXPECT_EQ(reads, 64u);
}

// Flag registers narrower than a byte, as a Cortex-M description declares them (primask 1 bit, control 3):
// each takes whole bytes in the g packet, and a register after them starts where those bytes end.
TEST(TargetDescriptionTest, RegistersOfAnyBitSizeTakeWholeBytes) {
    const auto read = [](const std::string&) {
        return std::string(
            "<target><feature name='org.gnu.gdb.arm.m-profile'><reg name='r0' bitsize='32'/>"
            "<reg name='primask' bitsize='1'/><reg name='basepri' bitsize='8'/><reg name='control' "
            "bitsize='3'/><reg name='wide' bitsize='65'/><reg name='after' "
            "bitsize='32'/></feature></target>");
    };
    const remote::TargetDescription description = remote::ReadTargetDescription(read);
    ASSERT_EQ(description.vRegisters.size(), 6u);
    EXPECT_EQ(description.vRegisters[1].uiBits, 1u);
    EXPECT_EQ(description.vRegisters[1].Bytes(), 1u);
    EXPECT_EQ(description.vRegisters[4].Bytes(), 9u);
    EXPECT_EQ(description.AllRegistersOffset(*description.Find("after")), 4u + 1 + 1 + 1 + 9);
}

}  // namespace
