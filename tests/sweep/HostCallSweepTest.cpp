// Every host call of every operation fails in turn, through the simulated chip: each failure reaches the
// user, leaves no breakpoint, no open progress, the PC and the time-out as they were, and the operation run
// again succeeds with the right flash.
#include <gtest/gtest.h>

#include "HostCallSweep.h"
#include "SweepImage.h"
#include "SweepOptions.h"

namespace sweep {
namespace {

const std::pair<std::string, std::string> kNecessarySectorsOption = {"FlashEraseSelection",
                                                                     tolvaric::kNecessarySectorsOnly};
// Profiling measures bank 7 sector 1 alone, without verbose messages (they would show the report line by
// line, a message for each of its 96 sectors).
const std::vector<std::pair<std::string, std::string>> kProfilingOptions = {{"FlashBank0Sector1", "0"},
                                                                            {"FlashBank0Sector2", "0"},
                                                                            {"FlashBank7Sector1", "1"},
                                                                            {"FlashVerboseMode", "0"}};

SweptOperation Load(const std::string& verifySetting) {
    return {"load " + verifySetting,
            {kNecessarySectorsOption, {"FlashVerifySetting", verifySetting}},
            {},
            LoadOf(SmallImage()),
            ToPaint(OldProgram()),
            ImageLoaded(),
            false,
            ""};
}

std::vector<SweptOperation> Operations() {
    const FlashPicture old = ToPaint(OldProgram());
    return {
        {"FlashAvailable", {}, {}, Availability(), old, OldProgram(), false, ""},
        Load(tolvaric::kByteVerification),
        Load(tolvaric::kFastVerification),
        Load(tolvaric::kNoVerification),
        {"Erase", {}, {}, Named("Erase"), old, SelectionErased(), true, ""},
        {"BlankCheck",
         {{"FlashRangeToggle", "1"}, {"FlashRangeAddr", kBlankCheckRanges}},
         {},
         Named("BlankCheck"),
         ToPaint(RangesErased()),
         RangesErased(),
         true,
         ""},
        {"init", {}, {}, Named("init"), old, OldProgram(), false, ""},
        {"initanderase", {}, {}, Named("initanderase"), old, SelectionErased(), false, ""},
        {"Profile",
         kProfilingOptions,
         {},
         Named("Profile"),
         ProfiledSector(),
         ProfiledSector(),
         true,
         "7, 1, 1, 32, 32, 131072, "},
        {"ProfileAndCompare", kProfilingOptions, Named("Profile"), Named("ProfileAndCompare"),
         ProfiledSector(), ProfiledSector(), true, "Profiling Result: PASS"},
    };
}

class HostCallSweepTest : public ::testing::TestWithParam<SweptOperation> {};

TEST_P(HostCallSweepTest, EveryFailingHostCallReachesTheUserAndLeavesAWorkingTarget) {
    HostCallSweep sweep(GetParam());
    ReportOutcome(GetParam().sName, "host calls", sweep.Run());
}

INSTANTIATE_TEST_SUITE_P(Operations, HostCallSweepTest, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return TestName(info.param.sName); });

}  // namespace

void PrintTo(const SweptOperation& operation, std::ostream* out) {
    *out << operation.sName;
}

}  // namespace sweep
