// The real plug-in, loaded with dlopen as a debugger host loads it, driving a simulated chip through SimHost.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimHost.h"
#include "sim/SimulatedDevice.h"
#include "tolvaric/IFlashDevice2.h"

namespace e2e {

struct ChipCase {
    const char* chip;
    const char* cpu;      // the CPU identifier the debugger passes
    const char* library;  // the algorithm library the device description names
};

inline const ChipCase kChipCases[] = {
    {"tv5701-r4be", "XR4ISA", "TV57FlashR4BE"},
    {"tv5702-r4le", "XR4ISA", "TV57FlashR4LE"},
    {"tv5703-m3be", "XM3ISA", "TV57FlashM3BE"},
};

// GoogleTest rejects dashes in parameter names, so "tv5701-r4be" becomes "tv5701r4be".
inline std::string ChipCaseName(const ::testing::TestParamInfo<ChipCase>& info) {
    std::string name = info.param.chip;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
}

constexpr const char* kNecessarySectors = "Necessary Sectors Only (for Program Load)";

// The plug-in library, opened once per process.
inline void* Plugin() {
    // The static keeps the first outcome for the whole process, including null when
    // TOLVARIC_PLUGIN is unset or loading fails; there is no second attempt. The library is not
    // closed here, so code pointers into it stay valid across sessions.
    static void* const library = [] {
        const char* path = std::getenv("TOLVARIC_PLUGIN");
        return path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    }();
    return library;
}

// A device of the plug-in on a SimHost over one simulated chip, with a complete set of flash options.
class PluginSession {
  public:
    // A failure in here is recorded without ending the test, and flash may stay null; callers must
    // check flash before they use it.
    PluginSession(const std::string& chip, const std::string& cpu)
        : device(sim::LoadShippedChip(chip)), host(device) {
        // The options come first so that the host can already answer for them while the plug-in
        // creates its device.
        SetDefaultOptions();
        using Factory = decltype(&CreateFlashDevice2);
        // The type comes from the declaration in the interface header, so the call follows its
        // signature. The null check matters because dlsym takes a null handle as RTLD_DEFAULT on
        // common platforms and would search the whole process.
        auto create =
            reinterpret_cast<Factory>(Plugin() != nullptr ? dlsym(Plugin(), "CreateFlashDevice2") : nullptr);
        if (create == nullptr) {
            ADD_FAILURE() << "no plug-in: " << (Plugin() == nullptr ? dlerror() : "no CreateFlashDevice2");
            return;
        }
        const char* error = create("TV57 board", cpu.c_str(), "", &host, &flash);
        EXPECT_EQ(error, nullptr) << error;
    }
    // The body runs before the members are destroyed, so the plug-in's device is released while
    // the host it was given still exists.
    ~PluginSession() {
        if (flash != nullptr) {
            flash->Release();
        }
    }
    // A copy would release the same device twice.
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // The plug-in's answer as a text ("" for success).
    static std::string Text(const char* answer) { return answer != nullptr ? answer : ""; }

    // Needs a non-null flash. An error text fails the test on its own, apart from the returned
    // flag.
    bool Available() {
        bool available = false;
        const char* operations = nullptr;
        EXPECT_EQ(Text(flash->FlashAvailable(&available, &operations)), "");
        return available;
    }

    std::string Write(uint32_t address, const std::vector<uint8_t>& data) {
        return Text(flash->WriteData(data.data(), address, static_cast<uint32_t>(data.size()), 0));
    }

    // Reads the simulated chip directly, so results are judged independently of the plug-in's own
    // read path.
    std::vector<uint8_t> Flash(uint32_t address, size_t size) {
        std::vector<uint8_t> bytes(size);
        device.ReadMemory(address, bytes.data(), size);
        return bytes;
    }

    // Must be declared before host, which is constructed from it; members are built in this order
    // and destroyed in reverse.
    sim::SimulatedDevice device;
    sim::SimHost host;
    // Owned by the session and given back through Release().
    IFlashDevice2* flash = nullptr;

  private:
    void SetDefaultOptions() {
        const std::pair<const char*, const char*> options[] = {
            {"FlashResetOnConnect", "0"},   {"FlashVerboseMode", "0"},
            {"FlashDiagnostics", "0"},      {"FlashVerifySetting", "Verify"},
            {"FlashBlankCheckToggle", "0"}, {"FlashEraseSelection", kNecessarySectors},
            {"FlashRangeToggle", "0"},      {"FlashRangeAddr", ""},
            {"FlashCrystalFreq", "16.0"},   {"FlashProgramVerifyOnly", "0"},
            {"FlashEnableOTP", "1"},        {"FlashAutoECCSetting", "0"},
            {"FlashTimeoutValue", "20"},
        };
        for (const auto& option : options) {
            host.SetOption(option.first, option.second);
        }
        // The names follow the chip's own layout, so each of its sectors gets an option, such as
        // "FlashBank7Sector3", and starts unselected. Tests then switch on just the ones they
        // need.
        for (const sim::FlashAreaLayout& area : device.Chip().vFlash) {
            for (const sim::FlashSectorLayout& sector : area.vSectors) {
                host.SetOption(
                    "FlashBank" + std::to_string(area.uiBank) + "Sector" + std::to_string(sector.uiNumber),
                    "0");
            }
        }
    }
};

// Bytes whose 32-bit words are no byte palindromes, so that a byte-order mistake changes every signature.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every run; the
    // added 1 keeps seed 0 from starting at state 0.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the low bits of such a generator repeat after short
        // periods: the lowest byte has a cycle of at most 256.
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

class PluginTest : public ::testing::TestWithParam<ChipCase> {
  protected:
    PluginTest() : session(GetParam().chip, GetParam().cpu) {}
    // A fatal failure in SetUp makes GoogleTest skip the test body, so bodies can use flash
    // unchecked. The null check has to come first because Available() dereferences the pointer.
    void SetUp() override {
        ASSERT_NE(session.flash, nullptr);
        ASSERT_TRUE(session.Available());
    }

    // GoogleTest builds a new fixture for each test, so flash contents, options, faults and
    // counters do not carry over.
    PluginSession session;
};

}  // namespace e2e
