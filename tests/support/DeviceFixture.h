// A device object on a scripted host, for tests that drive the library's operations directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptedHost.h"
#include "boundary/FlashTolvaric.h"

namespace test_support {

class DeviceFixture : public ::testing::Test {
  protected:
    explicit DeviceFixture(const std::string& targetName = "TestTarget",
                           const std::string& cpuIsaName = "XR4ISA")
        : device(std::make_unique<FlashTolvaric>(&host, targetName, cpuIsaName, "reserved")) {}

    ScriptedHost host;
    std::unique_ptr<FlashTolvaric> device;
};

// Runs `operation` and returns the text of the std::exception it throws ("" when it throws none).
template <typename Operation>
std::string FailureText(Operation&& operation) {
    try {
        operation();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace test_support
