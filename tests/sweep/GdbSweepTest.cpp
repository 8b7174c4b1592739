// The sweep over the GDB remote protocol: the plug-in on DebuggerHost over GdbRemotePort to one tolsim, the
// connection dropped or a reply turned into E01 at each packet of an operation in turn. Each failure names
// the GDB server, and a new connection then runs the operation to success.
#include <gtest/gtest.h>

#include <memory>

#include "LinkFaultSweep.h"
#include "SweepImage.h"
#include "SweepOptions.h"
#include "TolsimServer.h"

namespace sweep {
namespace {

// The selected sectors are erased first ("initanderase") where an operation must find them so.
std::vector<LinkOperation> Operations() {
    return {
        {"FlashAvailable", {}, Named("initanderase"), Availability(), SelectedSectors(false)},
        {"load Fast Verify",
         {{"FlashEraseSelection", tolvaric::kNecessarySectorsOnly},
          {"FlashVerifySetting", tolvaric::kFastVerification}},
         {},
         LoadOf(SmallImage()),
         SelectedSectors(true)},
        // The image is programmed first, so that the erase has something to erase.
        {"Erase", {}, LoadOf(SmallImage()), Named("Erase"), SelectedSectors(false)},
        {"BlankCheck",
         {{"FlashRangeToggle", "1"}, {"FlashRangeAddr", kBlankCheckRanges}},
         Named("initanderase"),
         Named("BlankCheck"),
         SelectedSectors(false)},
    };
}

class GdbSweepTest : public ::testing::TestWithParam<LinkOperation> {
  protected:
    // One tolsim serves every case of every operation, one connection after another.
    static void SetUpTestSuite() { s_pServer = std::make_unique<TolsimServer>(kSweptChip); }
    static void TearDownTestSuite() { s_pServer.reset(); }

    static std::unique_ptr<TolsimServer> s_pServer;
};

std::unique_ptr<TolsimServer> GdbSweepTest::s_pServer;

TEST_P(GdbSweepTest, EveryLostPacketFailsNamingTheServerAndANewConnectionWorks) {
    ASSERT_NE(s_pServer->Port(), 0) << s_pServer->Errors();
    LinkFaultSweep sweep(s_pServer->Port(), GetParam());
    ReportOutcome(GetParam().sName, "packets", sweep.Run());
}

INSTANTIATE_TEST_SUITE_P(Operations, GdbSweepTest, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return TestName(info.param.sName); });

}  // namespace

void PrintTo(const LinkOperation& operation, std::ostream* out) {
    *out << operation.sName;
}

}  // namespace sweep
