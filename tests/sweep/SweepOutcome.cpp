/*
 * Prints the size of a sweep, turns its problems into test failures and derives test names from
 * operation names.
 */
#include "SweepOutcome.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>

namespace sweep {
namespace {

constexpr size_t kShownProblems = 20;

}  // namespace

void ReportOutcome(const std::string& operation, const char* unit, const SweepOutcome& outcome) {
    std::cout << operation << ": " << outcome.uiCalls << " " << unit << ", " << outcome.uiCases << " cases, "
              << outcome.vProblems.size() << " not passing\n";
    // A sweep that ran no case fails even without a recorded problem.
    EXPECT_GT(outcome.uiCases, 0u) << operation;
    for (size_t i = 0; i < outcome.vProblems.size() && i < kShownProblems; ++i) {
        ADD_FAILURE() << operation << ": " << outcome.vProblems[i];
    }
}

std::string TestName(const std::string& operation) {
    std::string name;
    for (const char c : operation) {
        // The cast matters because isalnum is undefined for negative char values other than EOF.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return name;
}

}  // namespace sweep
