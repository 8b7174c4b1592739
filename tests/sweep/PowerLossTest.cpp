// Power loss in the middle of a load, on the simulated chip: at every host call in turn nothing reaches the
// target any more. The state saved then is readable, verifies only when the whole image was programmed, and a
// new load on it succeeds.
#include <gtest/gtest.h>

#include "PowerLossSweep.h"

namespace sweep {
namespace {

TEST(PowerLossTest, EveryCutLeavesAReadableStateThatANewLoadFinishes) {
    PowerLossSweep sweep;
    ReportOutcome("load cut by a power loss", "host calls", sweep.Run());
}

}  // namespace
}  // namespace sweep
