// A simulated chip of each core type with a SimHost over it, and helpers that load and run the built
// algorithm programs the way the plug-in does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"

namespace sim_test {

struct CoreCase {
    const char* chip;
    const char* library;
};

inline const CoreCase kCoreCases[] = {
    {"tv5701-r4be", "TV57FlashR4BE"},
    {"tv5702-r4le", "TV57FlashR4LE"},
    {"tv5703-m3be", "TV57FlashM3BE"},
};

inline std::string CaseName(const ::testing::TestParamInfo<CoreCase>& info) {
    std::string name = info.param.chip;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
}

class SimFixture : public ::testing::TestWithParam<CoreCase> {
  protected:
    SimFixture() : device(sim::LoadShippedChip(GetParam().chip)), host(device) {}

    std::string Load(const std::string& file) {
        const char* error = host.LoadProgram(file.c_str(), GetParam().library,
                                             (sim::BuiltTreeDirectory() + "libraries/").c_str());
        return error != nullptr ? error : "";
    }

    uint32_t Symbol(const std::string& name) {
        uint64_t value = 0;
        const char* error = host.GetSymbolValue(name.c_str(), &value);
        EXPECT_EQ(error, nullptr) << error;
        return static_cast<uint32_t>(value);
    }

    void WriteWord(uint32_t address, uint32_t value) {
        ASSERT_EQ(host.WriteMemory(&value, 1, address, 0, 4), nullptr);
    }

    uint32_t ReadWord(uint32_t address) {
        uint32_t value = 0;
        EXPECT_EQ(host.ReadMemory(&value, 1, address, 0, 4), nullptr);
        return value;
    }

    void WriteBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(host.WriteMemory(bytes.data(), bytes.size(), address, 0, 1), nullptr);
    }

    // The device's bytes, once the host has made the writes it holds.
    std::vector<uint8_t> ReadBytes(uint32_t address, size_t count) {
        std::vector<uint8_t> bytes(count);
        host.Flush();
        device.ReadMemory(address, bytes.data(), count);
        return bytes;
    }

    // Runs the loaded program to its exit symbol; returns the host's error text ("" when it stopped there).
    std::string RunToExit(const char* exitSymbol = "_pexit") {
        const uint32_t exit = Symbol(exitSymbol);
        EXPECT_EQ(host.SetBreakpoint(exit), nullptr);
        const char* error = host.Run();
        const std::string text = error != nullptr ? error : "";
        EXPECT_EQ(host.RemoveBreakpoint(exit), nullptr);
        return text;
    }

    // Loads `file`, writes status 2 and `words` at _pstatus, runs it and returns the status word.
    uint32_t RunWithBlock(const std::string& file, const std::vector<uint32_t>& words) {
        EXPECT_EQ(Load(file), "");
        const uint32_t status = Symbol("_pstatus");
        WriteWord(status, 2);
        for (size_t i = 0; i < words.size(); ++i) {
            WriteWord(status + 4 * static_cast<uint32_t>(i + 1), words[i]);
        }
        EXPECT_EQ(RunToExit(), "");
        return ReadWord(status);
    }

    // Writes each named 32-bit parameter, runs the loaded program and returns its status word.
    uint32_t RunWithSymbols(const std::map<std::string, uint32_t>& parameters) {
        WriteWord(Symbol("_pstatus"), 2);
        for (const auto& parameter : parameters) {
            WriteWord(Symbol(parameter.first), parameter.second);
        }
        EXPECT_EQ(RunToExit(), "");
        return ReadWord(Symbol("_pstatus"));
    }

    sim::SimulatedDevice device;
    sim::SimHost host;
};

}  // namespace sim_test
