// The observing host counts the successful runs of each kind of algorithm program: a failed run is no run,
// and after a failed load or a load of a file of no known kind the runs that follow are of no kind, not of
// the program loaded before.
#include <gtest/gtest.h>

#include <sstream>

#include "FakeAlgorithms.h"
#include "ScriptedHost.h"
#include "flashkit/ObservingHost.h"
#include "flashkit/ProgressConsole.h"
#include "tolvaric/AlgorithmFiles.h"

namespace loading {
namespace {

using flashkit::AlgorithmKind;

struct ObservingRig {
    ObservingRig() {
        test_support::InstallFakeAlgorithms(host);
        host.AddProgram("other.alg", test_support::FakeAlgorithm());
    }
    ObservingRig(const ObservingRig&) = delete;
    ObservingRig& operator=(const ObservingRig&) = delete;

    // Loads `file` and runs it `runs` times; returns the failed calls' count.
    int LoadAndRun(const char* file, int runs) {
        int failed = observing.LoadProgram(file, "A", "/tree/libraries/") != nullptr ? 1 : 0;
        for (int i = 0; i < runs; ++i) {
            failed += observing.Run() != nullptr ? 1 : 0;
        }
        return failed;
    }
    uint64_t RunsOf(AlgorithmKind kind) const { return observing.Statistics().RunsOf(kind); }

    test_support::ScriptedHost host;
    std::ostringstream out;
    flashkit::ProgressConsole console{flashkit::ConsoleMode::kQuiet, out, out};
    flashkit::ObservingHost observing{host, console};
};

TEST(ObservingHostTest, CountsTheSuccessfulRunsOfEachKind) {
    ObservingRig rig;
    rig.host.FailOn("Run", 3, "flash timeout");
    EXPECT_EQ(rig.LoadAndRun(tolvaric::kEraseAlgorithm, 3), 1);
    EXPECT_EQ(rig.observing.LoadedKind(), AlgorithmKind::kErase);
    EXPECT_EQ(rig.LoadAndRun(tolvaric::kVerifyAlgorithm, 1), 0);
    EXPECT_EQ(rig.LoadAndRun(tolvaric::kFastVerifyAlgorithm, 2), 0);
    EXPECT_EQ(rig.RunsOf(AlgorithmKind::kErase), 2u);
    EXPECT_EQ(rig.RunsOf(AlgorithmKind::kVerify), 1u);
    EXPECT_EQ(rig.RunsOf(AlgorithmKind::kFastVerify), 2u);
    EXPECT_EQ(rig.RunsOf(AlgorithmKind::kProgram), 0u);
}

TEST(ObservingHostTest, RunsAfterAFailedLoadOrOfAnUnknownFileAreOfNoKind) {
    const struct {
        const char* what;
        const char* file;
        bool refused;  // the host answers the load with an error
        int failedCalls;
    } cases[] = {
        {"a file the host has not", "nothere.alg", false, 1},
        {"a load the host refuses", tolvaric::kProgramAlgorithm, true, 1},
        {"a file of no known kind", "other.alg", false, 0},
    };
    for (const auto& c : cases) {
        ObservingRig rig;
        rig.LoadAndRun(tolvaric::kEraseAlgorithm, 1);
        if (c.refused) {
            rig.host.FailOn("LoadProgram", 2, "no memory");
        }
        EXPECT_EQ(rig.LoadAndRun(c.file, 2), c.failedCalls) << c.what;
        EXPECT_EQ(rig.observing.LoadedKind(), std::nullopt) << c.what;
        EXPECT_EQ(rig.RunsOf(AlgorithmKind::kErase), 1u) << c.what;
        EXPECT_EQ(rig.RunsOf(AlgorithmKind::kProgram), 0u) << c.what;
    }
}

}  // namespace
}  // namespace loading
