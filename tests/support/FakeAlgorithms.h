// Fake flash algorithm programs with the standard symbols, and a device configured with a small flash layout,
// for tests that drive the library's algorithm operations on a ScriptedHost.
//
// Layout (bank 1 has its own control register, so that tests can tell which bank a sector was paired with):
//   bank 0: Flash, control 0xFFF87000, 0x00000000-0x0000FFFF, correction 0x00400000-0x00401FFF
//     sector 0: 0x00000000 length 0x8000, correction 0x00400000 length 0x1000
//     sector 1: 0x00008000 length 0x8000, correction 0x00401000 length 0x1000
//     OTP area (sector -1): 0xF0000000 length 0x2000, correction 0xF0040000 length 0x400
//   bank 1: Flash, control 0xFFF87100, 0x00010000-0x0001FFFF, correction 0x00402000-0x00403FFF
//     sector 0: 0x00010000 length 0x10000, correction 0x00402000 length 0x2000
//   program flash 0x00000000-0x0001FFFF (correction 0x00400000-0x00403FFF), program flash OTP
//   0xF0000000-0xF0001FFF (correction 0xF0040000-0xF00403FF); RAM 0x08000000 length 0x40000.
#pragma once

#include <string>
#include <utility>

#include "DeviceFixture.h"
#include "ScriptedHost.h"
#include "boundary/FlashTolvaric.h"

namespace test_support {

constexpr uint32_t kFakeApiVersion = 0x0210;
constexpr const char* kFakeLibrary = "FakeLib";
constexpr const char* kFakeLibraryDirectory = "/lib/";
constexpr uint64_t kFakeEntryPc = 0x08000000;
constexpr uint64_t kFakeExit = 0x08000100;    // "_pexit"
constexpr uint64_t kFakeStatus = 0x08001000;  // "_pstatus"; parameter words follow it
constexpr uint64_t kFakeResult = 0x08001100;  // "_presult"
constexpr uint64_t kFakeBuffer = 0x08001200;  // "_pbuff"
constexpr uint32_t kBank0Control = 0xFFF87000;
constexpr uint32_t kBank1Control = 0xFFF87100;

// Every algorithm file the library runs.
inline const char* const kFakeAlgorithmFiles[] = {
    "InitRuncode.alg", "wr_pll.alg",  "erasew.alg",   "blankw.alg",      "progw.alg",
    "otpprogw.alg",    "verifyw.alg", "fverifyw.alg", "StartDevice.alg", "ProfDevice.alg",
};

// A program with the standard symbols. Without an onRun hook, Run() stores 1 (success) at "_pstatus".
inline ScriptedProgram FakeAlgorithm() {
    ScriptedProgram program;
    program.entryPc = kFakeEntryPc;
    program.symbols = {
        {"ApiVersion", kFakeApiVersion}, {"_pexit", kFakeExit},
        {"_pstatus", kFakeStatus},       {"_presult", kFakeResult},
        {"_pbuff", kFakeBuffer},         {"__stack", 0x08008000},
        {"_STACK_SIZE", 0x00002000},     {"useAutoEccGeneration", 0x08001300},
        {"_pcntl", 0x08001310},          {"_pcore", 0x08001314},
        {"_pstart", 0x08001318},         {"_plength", 0x0800131C},
        {"_pdelay1", 0x08001320},        {"_psa", 0x08001324},
    };
    return program;
}

// A standard program whose run leaves `status` at "_pstatus" (1 is success; 2 is a program that never wrote
// it).
inline ScriptedProgram FakeAlgorithmLeaving(uint32_t status) {
    ScriptedProgram program = FakeAlgorithm();
    program.onRun = [status](ScriptedHost& host) -> const char* {
        host.WriteWord(kFakeStatus, status);
        return nullptr;
    };
    return program;
}

// A standard program whose Run() returns the error text `text` (kept by the caller).
inline ScriptedProgram FakeAlgorithmFailingRun(const char* text) {
    ScriptedProgram program = FakeAlgorithm();
    program.onRun = [text](ScriptedHost&) { return text; };
    return program;
}

// Installs FakeAlgorithm() under every algorithm file name.
inline void InstallFakeAlgorithms(ScriptedHost& host) {
    for (const char* file : kFakeAlgorithmFiles) {
        host.AddProgram(file, FakeAlgorithm());
    }
}

// Gives `device` the small layout above, the fake library and its version.
inline void ConfigureSmallFlash(FlashTolvaric& device) {
    device.m_sLibrary = kFakeLibrary;
    device.m_sLibraryDirectory = kFakeLibraryDirectory;
    device.m_uiLibraryVersion = kFakeApiVersion;
    device.m_uiPllFrequency = 160;
    device.m_Ram = RamInfo{"SRAM", 0x08000000, 0x00040000, "ECC", 0x08400000, 0x00008000};
    device.m_ProgramFlash = FlashRange{true, 0x00000000, 0x0001FFFF, 0x00400000, 0x00403FFF};
    device.m_ProgramFlashOtp = FlashRange{true, 0xF0000000, 0xF0001FFF, 0xF0040000, 0xF00403FF};
    device.m_vBanks = {
        FlashBank{"0", "Flash", kBank0Control, 0x00000000, 0x0000FFFF, 0x00400000, 0x00401FFF},
        FlashBank{"1", "Flash", kBank1Control, 0x00010000, 0x0001FFFF, 0x00402000, 0x00403FFF},
    };
    device.m_vSectors = {
        FlashSector{"0", "0", "Flash", 0x00000000, 0x8000, "ECC", 0x00400000, 0x1000},
        FlashSector{"0", "1", "Flash", 0x00008000, 0x8000, "ECC", 0x00401000, 0x1000},
        FlashSector{"0", "-1", "Otp", 0xF0000000, 0x2000, "ECC", 0xF0040000, 0x400},
        FlashSector{"1", "0", "Flash", 0x00010000, 0x10000, "ECC", 0x00402000, 0x2000},
    };
}

// The options every algorithm operation reads, set to quiet values: no verbose texts, no diagnostics, the
// selected sectors (none ticked), range mode off, a 16 MHz crystal.
inline void SetQuietFlashOptions(ScriptedHost& host) {
    const std::pair<std::string, std::string> options[] = {
        {"FlashVerboseMode", "0"}, {"FlashDiagnostics", "0"},    {"FlashEraseSelection", "Selected Sectors"},
        {"FlashRangeToggle", "0"}, {"FlashCrystalFreq", "16.0"},
    };
    for (const auto& [name, value] : options) {
        host.SetOption(name, value);
    }
}

// A device with the small layout on a host with the fake algorithms and the quiet options.
class FakeFlashFixture : public DeviceFixture {
  protected:
    FakeFlashFixture() {
        InstallFakeAlgorithms(host);
        ConfigureSmallFlash(*device);
        SetQuietFlashOptions(host);
    }
};

}  // namespace test_support
