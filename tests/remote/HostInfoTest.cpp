// What a server's qHostInfo reply tells of its target, and that tolsim's reply reads back as written.
#include <gtest/gtest.h>

#include "remote/HostInfo.h"

namespace {

using hostkit::CoreProfile;
using remote::HostInfo;

TEST(HostInfoTest, TheByteOrderAndTheProfileOfTheTriple) {
    struct Case {
        std::string reply;
        std::optional<bool> bigEndian;
        std::optional<CoreProfile> profile;
    };
    // A triple that is not hex, "thumbv7m-none-eabi", "armebv7r-none-eabi", "armv8m.main-none-eabi",
    // "x86_64-pc-linux", pairs without values.
    const Case cases[] = {
        {"triple:7468756d627637 6d2d6e6f6e652d65616269;endian:little;", false, std::nullopt},
        {"triple:7468756d6276376d2d6e6f6e652d65616269;endian:little;ptrsize:4;", false, CoreProfile::kMClass},
        {"endian:big;triple:61726d65627637722d6e6f6e652d65616269", true, CoreProfile::kRClass},
        {"triple:61726d76386d2e6d61696e2d6e6f6e652d65616269;", std::nullopt, CoreProfile::kMClass},
        {"triple:7838365f36342d70632d6c696e7578;endian:pdp;cputype:12", std::nullopt, std::nullopt},
        {"endian;:big;;", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const HostInfo info = remote::ParseHostInfo(c.reply);
        EXPECT_EQ(info.bigEndian, c.bigEndian) << c.reply;
        EXPECT_EQ(info.profile, c.profile) << c.reply;
    }
    for (const CoreProfile profile : {CoreProfile::kMClass, CoreProfile::kRClass}) {
        for (const bool bigEndian : {false, true}) {
            const HostInfo info = remote::ParseHostInfo(remote::HostInfoText(profile, bigEndian));
            EXPECT_EQ(info.bigEndian, bigEndian);
            EXPECT_EQ(info.profile, profile);
        }
    }
}

}  // namespace
