// What a sweep of one operation found, and how a test reports it: a line with the size of the sweep, and a
// failure for each case that did not pass (the first few of them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sweep {

struct SweepOutcome {
    size_t uiCalls = 0;  // host calls (or packets) of the clean run
    size_t uiCases = 0;
    std::vector<std::string> vProblems;  // one line for each case that did not pass
};

// `unit` names what uiCalls counts ("host calls", "packets").
void ReportOutcome(const std::string& operation, const char* unit, const SweepOutcome& outcome);

// The operation's name as a test's name: its letters and digits.
std::string TestName(const std::string& operation);

}  // namespace sweep
