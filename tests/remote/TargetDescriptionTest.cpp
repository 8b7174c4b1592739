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

}  // namespace
