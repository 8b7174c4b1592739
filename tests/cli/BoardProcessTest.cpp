// A board's process is asked to stop once, however often its supervisor asks: a second SIGTERM would end a
// tolflash at once, without the clean end of its operation.
#include <gtest/gtest.h>

#include "toolkit/BoardProcess.h"

namespace {

// Counts the SIGTERMs it gets over about a second, then says how many and ends normally.
constexpr const char* kCountingProcess =
    "n=0; trap 'n=$((n+1))' TERM; echo ready; i=0; "
    "while [ $i -lt 20 ]; do sleep 0.05; i=$((i+1)); done; echo \"terms $n\"";

// Steps the process until a line of its standard output is `wanted` or it ends; the lines read.
std::vector<std::string> LinesUntil(toolkit::BoardProcess& process, const std::string& wanted) {
    std::vector<std::string> lines;
    for (int step = 0; step < 500 && !process.Ended(); ++step) {
        toolkit::BoardProcess::Step({&process}, 10);
        for (const std::string& line : process.TakeLines(false)) {
            lines.push_back(line);
            if (line == wanted) {
                return lines;
            }
        }
    }
    return lines;
}

TEST(BoardProcessTest, RepeatedStopsSendOneTerminationRequest) {
    toolkit::BoardProcess process("/bin/sh", {"-c", kCountingProcess});
    ASSERT_EQ(LinesUntil(process, "ready").back(), "ready");
    for (int request = 0; request < 3; ++request) {
        process.Stop();
        toolkit::BoardProcess::Step({&process}, 150);  // apart: signals that meet while one is pending merge
    }
    const std::vector<std::string> lines = LinesUntil(process, "terms 1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "terms 1");
    LinesUntil(process, "");
    EXPECT_TRUE(process.Ended());
    EXPECT_EQ(process.ExitCode(), 0);
}

}  // namespace
