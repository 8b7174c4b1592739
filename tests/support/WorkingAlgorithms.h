// Fake programming and verification algorithms that really act on the scripted target memory: "progw.alg" and
// "otpprogw.alg" copy the chunk from the RAM buffer into flash, "verifyw.alg" compares flash with the buffer,
// "fverifyw.alg" computes the flash signature (bit by bit, as the target does) and compares it with "_psa".
// They use the parameter blocks the library writes, so a test can check the end result: what the flash holds.
#pragma once

#include <cstdint>
#include <vector>

#include "FakeAlgorithms.h"
#include "ScriptedHost.h"

namespace test_support {

// Variables of the verification algorithms (see FakeAlgorithm()).
constexpr uint64_t kFakeVerifyStart = 0x08001318;   // "_pstart"
constexpr uint64_t kFakeVerifyLength = 0x0800131C;  // "_plength"
constexpr uint64_t kFakeSignature = 0x08001324;     // "_psa"

// The signature of `words` flash words from `start`, each read in the target's byte order.
inline uint32_t TargetSignature(const ScriptedHost& host, uint64_t start, uint32_t words) {
    uint32_t signature = 0;
    for (uint32_t i = 0; i < words; ++i) {
        const bool top = (signature & 0x80000000u) != 0;
        signature = (signature << 1) ^ host.ReadWord(start + 4 * i);
        if (top) {
            signature ^= 0x00400007u;
        }
    }
    return signature;
}

inline ScriptedProgram WorkingProgrammingAlgorithm() {
    ScriptedProgram program = FakeAlgorithm();
    program.onRun = [](ScriptedHost& host) -> const char* {
        const uint32_t buffer = host.ReadWord(kFakeBuffer);
        const uint32_t address = host.ReadWord(kFakeBuffer + 8);
        const uint32_t length = host.ReadWord(kFakeBuffer + 12);
        host.WriteBytes(address, host.ReadBytes(buffer, length));
        host.WriteWord(kFakeStatus, 1);
        return nullptr;
    };
    return program;
}

inline ScriptedProgram WorkingCompareAlgorithm() {
    ScriptedProgram program = FakeAlgorithm();
    program.onRun = [](ScriptedHost& host) -> const char* {
        const uint32_t length = host.ReadWord(kFakeVerifyLength);
        const bool equal = host.ReadBytes(host.ReadWord(kFakeVerifyStart), length) ==
                           host.ReadBytes(host.ReadWord(kFakeBuffer), length);
        host.WriteWord(kFakeStatus, equal ? 1 : 0);
        return nullptr;
    };
    return program;
}

inline ScriptedProgram WorkingSignatureAlgorithm() {
    ScriptedProgram program = FakeAlgorithm();
    program.onRun = [](ScriptedHost& host) -> const char* {
        const uint32_t words = host.ReadWord(kFakeVerifyLength) / 4;
        const bool equal =
            TargetSignature(host, host.ReadWord(kFakeVerifyStart), words) == host.ReadWord(kFakeSignature);
        host.WriteWord(kFakeStatus, equal ? 1 : 0);
        return nullptr;
    };
    return program;
}

// Replaces the fake programming and verification algorithms of `host` by the working ones.
inline void InstallWorkingAlgorithms(ScriptedHost& host) {
    host.AddProgram("progw.alg", WorkingProgrammingAlgorithm());
    host.AddProgram("otpprogw.alg", WorkingProgrammingAlgorithm());
    host.AddProgram("verifyw.alg", WorkingCompareAlgorithm());
    host.AddProgram("fverifyw.alg", WorkingSignatureAlgorithm());
}

// The small layout of FakeFlashFixture with the working programming and verification algorithms, plain
// verification, no blank check and a little-endian target, as the scripted host stores words.
class WorkingFlashFixture : public FakeFlashFixture {
  protected:
    WorkingFlashFixture() {
        InstallWorkingAlgorithms(host);
        host.SetOption("FlashVerifySetting", "Verify");
        host.SetOption("FlashBlankCheckToggle", "0");
        device->m_bBigEndian = false;
    }
};

}  // namespace test_support
