/*
 * Runs the device's Program call with fake algorithms that act on the host's memory, then checks
 * flash contents, journal and error texts. Data moves in chunks: an unaligned start becomes a head
 * word filled up from the flash, the rest is cut to the RAM left above the algorithm's stack, and
 * the last chunk is padded to a whole word. Each chunk passes through the buffer, is programmed
 * and, depending on the settings, verified. The helpers pick chunks, byte reads and loaded files
 * out of the journal, so they see what happened since the last ClearJournal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CapturingLogger.h"
#include "FakeAlgorithms.h"
#include "WorkingAlgorithms.h"

using test_support::FailureText;
using test_support::ScriptedHost;
using test_support::ScriptedProgram;

namespace {

// The stack starts at 0x08008000 and is 0x2000 bytes long, and the buffer begins where it ends.
constexpr uint32_t kBuffer = 0x0800A000;  // "__stack" + "_STACK_SIZE" of the fake algorithms
const std::string kDapRegister = std::to_string(kDapRegisterId);
constexpr const char* kOtpNote =
    "Note: OTP section was skipped because the \"Enable Programming to OTP Memory\" option is off.";

using Chunks = std::vector<std::pair<uint32_t, uint32_t>>;  // address, length

std::vector<unsigned char> Pattern(size_t length, unsigned char first = 0x11) {
    std::vector<unsigned char> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        // The cast keeps the low byte, and a step of 7 runs through all 256 values before
        // repeating, so a copy shifted by a few bytes or with bytes swapped shows up. A different
        // first value tells old flash contents from new data.
        bytes[i] = static_cast<unsigned char>(first + 7 * i);
    }
    return bytes;
}

uint32_t WrittenValue(const std::string& entry) {
    // stoul stops at the blank after the first number, so for a write of several values this
    // yields the first.
    return static_cast<uint32_t>(std::stoul(entry.substr(entry.find(": ") + 2), nullptr, 16));
}

class ProgramTest : public test_support::WorkingFlashFixture {
  protected:
    // Drops the host calls made during set-up, so that each test counts from its own first call.
    ProgramTest() { host.ClearJournal(); }

    void Program(const std::vector<unsigned char>& data, uint32_t address, bool verifyOnly = false,
                 uint16_t page = 0) {
        // The device takes the page before the verify-only flag, the reverse of this helper's
        // order.
        device->Program(data.data(), address, static_cast<int32_t>(data.size()), page, verifyOnly);
    }

    // Address and length of every chunk handed to the programming algorithm (words 2 and 3 at "_pbuff").
    Chunks ProgrammedChunks() const {
        Chunks chunks;
        for (const std::string& entry : host.Calls("WriteMemory")) {
            // The target address is written before the length, so the address opens an entry and
            // the length completes it; back() relies on that order. A verify-only call writes
            // neither word, which leaves the list empty.
            if (entry.rfind("WriteMemory(0x08001208,", 0) == 0) {
                chunks.emplace_back(WrittenValue(entry), 0);
            } else if (entry.rfind("WriteMemory(0x0800120C,", 0) == 0) {
                chunks.back().second = WrittenValue(entry);
            }
        }
        return chunks;
    }

    // Byte-wise reads of the flash (width 1), as "address, count".
    std::vector<std::string> ByteReads() const {
        std::vector<std::string> reads;
        for (const std::string& entry : host.Calls("ReadMemory")) {
            // The last number of an entry is the width, so ", 1)" keeps byte reads and drops the
            // four-byte status reads. The text kept starts after the eleven characters of
            // "ReadMemory(" and ends at the second comma.
            if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ", 1)") == 0) {
                reads.push_back(entry.substr(11, entry.find(',', entry.find(',') + 1) - 11));
            }
        }
        return reads;
    }

    std::vector<std::string> LoadedFiles() const {
        std::vector<std::string> files;
        for (const std::string& entry : host.Calls("LoadProgram")) {
            files.push_back(entry.substr(12, entry.find(',') - 12));
        }
        return files;
    }

    void FailProgramming() {
        ScriptedProgram failing = test_support::FakeAlgorithm();
        failing.onRun = [](ScriptedHost& h) -> const char* {
            // Status 0 is left in place of the 1 for success, and no flash byte is changed.
            h.WriteWord(test_support::kFakeStatus, 0);
            return nullptr;
        };
        host.AddProgram("progw.alg", failing);
    }
};

TEST_F(ProgramTest, OneChunkRunsTheSequenceAndWritesTheParameterBlockInOrder) {
    // Page 1 appears as the third number of the memory calls, so a call that lost the page would
    // show a 0 there.
    Program(Pattern(8), 0x1000, false, 1);
    const std::vector<std::string> expected = {
        "GetProperty(FlashVerifySetting)",
        "GetProperty(FlashBlankCheckToggle)",
        "LoadProgram(progw.alg, FakeLib, /lib/)",
        "GetSymbolValue(ApiVersion)",
        "GetProperty(FlashAutoECCSetting)",
        "ReadRegister(527)",
        "GetSymbolValue(_STACK_SIZE)",
        "GetSymbolValue(__stack)",
        "GetSymbolValue(_pbuff)",
        "WriteMemory(0x08001204, 1, 1, 4: 0x00000002)",
        "WriteMemory(0x08001208, 1, 1, 4: 0x00001000)",
        "WriteMemory(0x0800120C, 1, 1, 4: 0x00000008)",
        "WriteMemory(0x08001218, 1, 1, 4: 0x00000050)",
        "WriteMemory(0x08001200, 1, 1, 4: 0x0800A000)",
        "WriteMemory(0x08001210, 1, 1, 4: 0xFFF87000)",
        "WriteMemory(0x08001214, 1, 1, 4: 0x00000000)",
        "WriteMemory(0x0800A000, 8, 1, 1: 0x11 0x18 0x1F 0x26 0x2D 0x34 0x3B 0x42)",
        "GetSymbolValue(_pexit)",
        "SetBreakpoint(0x08000100)",
        "Run()",
        "RemoveBreakpoint(0x08000100)",
        "GetSymbolValue(_pstatus)",
        "ReadMemory(0x08001000, 1, 1, 4)",
        "LoadProgram(verifyw.alg, FakeLib, /lib/)",
    };
    ASSERT_GE(host.Journal().size(), expected.size());
    // Only the start of the journal is compared, up to the verifier's load. That fixes the order
    // that matters: the parameter words and the data are written before the run, and the status is
    // read before verifyw.alg takes the place of progw.alg.
    EXPECT_EQ(std::vector<std::string>(host.Journal().begin(), host.Journal().begin() + expected.size()),
              expected);
    EXPECT_EQ(host.Journal().back(), "ReadMemory(0x08001000, 1, 1, 4)");  // the verification's status
    EXPECT_EQ(host.ReadBytes(0x1000, 8), Pattern(8));
    EXPECT_TRUE(host.Breakpoints().empty());
}

TEST_F(ProgramTest, HeadWordAndTailPaddingComeFromTheFlashByteByByte) {
    struct Case {
        uint32_t address;
        size_t length;
        std::vector<std::string> reads;  // byte-wise flash reads, in order
        Chunks chunks;
    };
    // At 0x1002 with 7 bytes, the head word keeps flash bytes 0x1000 and 0x1001 and takes two data
    // bytes. The other five start at 0x1004 and reach 0x1008, so three more from 0x1009 fill the
    // chunk up to 8. Head bytes are read one at a time, tail bytes in one call.
    const Case cases[] = {
        {0x1001, 2, {"0x00001000, 1", "0x00001003, 1"}, {{0x1000, 4}}},
        {0x1002, 7, {"0x00001000, 1", "0x00001001, 1", "0x00001009, 3"}, {{0x1000, 4}, {0x1004, 8}}},
        {0x1003, 1, {"0x00001000, 1", "0x00001001, 1", "0x00001002, 1"}, {{0x1000, 4}}},
        {0x1001, 1, {"0x00001000, 1", "0x00001002, 1", "0x00001003, 1"}, {{0x1000, 4}}},
        {0x1003,
         6,
         {"0x00001000, 1", "0x00001001, 1", "0x00001002, 1", "0x00001009, 3"},
         {{0x1000, 4}, {0x1004, 8}}},
        {0x1000, 5, {"0x00001005, 3"}, {{0x1000, 8}}},
        {0x1000, 8, {}, {{0x1000, 8}}},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> flash = Pattern(16, 0xA0);
        // Each case starts from the same flash contents, because the one before has changed them.
        host.WriteBytes(0x1000, flash);
        host.ClearJournal();
        const std::vector<unsigned char> data = Pattern(c.length);
        Program(data, c.address);
        const std::string name =
            "address " + std::to_string(c.address) + ", length " + std::to_string(c.length);
        EXPECT_EQ(ByteReads(), c.reads) << name;
        EXPECT_EQ(ProgrammedChunks(), c.chunks) << name;
        std::vector<unsigned char> expected = flash;
        // The expected flash is the old contents with the data laid over them, so a wrong padding
        // byte that changed a neighbour would show.
        std::copy(data.begin(), data.end(), expected.begin() + (c.address - 0x1000));
        EXPECT_EQ(host.ReadBytes(0x1000, 16), expected) << name;
        EXPECT_EQ(host.Calls("Run").size(), 2 * c.chunks.size()) << name;  // programmed and verified
    }
}

TEST_F(ProgramTest, HeadWordGoesToTheBufferAsOneWriteAndIsVerifiedAsFourBytes) {
    host.WriteBytes(0x1000, {0xA0, 0xA1, 0xA2, 0xA3});
    Program({0x55, 0x66}, 0x1001);
    const std::vector<std::string> writes = host.Calls("WriteMemory");
    // The word holds flash, data, data, flash: 0xA0 0x55 0x66 0xA3. The 4 written at 0x0800131C
    // makes the verification cover the whole word and not just the two bytes given.
    EXPECT_NE(
        std::find(writes.begin(), writes.end(), "WriteMemory(0x0800A000, 4, 0, 1: 0xA0 0x55 0x66 0xA3)"),
        writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), "WriteMemory(0x0800131C, 1, 0, 4: 0x00000004)"),
              writes.end());
    EXPECT_EQ(LoadedFiles(), (std::vector<std::string>{"progw.alg", "verifyw.alg"}));
}

TEST_F(ProgramTest, BlockLargerThanTheRamLeftIsCutIntoLargestChunksAndAPaddedRest) {
    // The room is the RAM end minus the buffer: 0x0800C000 - 0x0800A000 = 0x2000. The 0x4802 bytes
    // give two full chunks and 0x802 bytes, which two flash bytes from 0x6802 round up to 0x804.
    device->m_Ram.uiLength = 0xC000;  // 0x2000 bytes above the buffer
    const std::vector<unsigned char> data = Pattern(0x4802);
    host.WriteBytes(0x6802, {0xE1, 0xE2});
    Program(data, 0x2000);
    EXPECT_EQ(ProgrammedChunks(), (Chunks{{0x2000, 0x2000}, {0x4000, 0x2000}, {0x6000, 0x804}}));
    EXPECT_EQ(ByteReads(), (std::vector<std::string>{"0x00006802, 2"}));
    std::vector<std::string> bufferWrites;
    for (const std::string& entry : host.Calls("WriteMemory")) {
        if (entry.rfind("WriteMemory(0x0800A", 0) == 0) {
            bufferWrites.push_back(entry.substr(12, entry.find(',', entry.find(',') + 1) - 12));
        }
    }
    // The padding goes to the buffer in a write of its own, right behind the 2050 data bytes.
    EXPECT_EQ(bufferWrites, (std::vector<std::string>{"0x0800A000, 8192", "0x0800A000, 8192",
                                                      "0x0800A000, 2050", "0x0800A802, 2"}));
    EXPECT_EQ(host.ReadBytes(0x2000, data.size()), data);
    EXPECT_EQ(host.ReadBytes(0x6802, 2), (std::vector<unsigned char>{0xE1, 0xE2}));
}

TEST_F(ProgramTest, BetweenChunksTheAlgorithmIsReloadedOnlyAfterAVerification) {
    device->m_Ram.uiLength = 0xA100;  // 0x100 bytes above the buffer: three chunks for 0x300 bytes
    struct Case {
        const char* setting;
        const char* autoEcc;
        std::vector<std::string> files;
        size_t pcRestarts;
        size_t eccFlagWrites;
    };
    // Verifying loads another algorithm in place of progw.alg, so progw.alg has to be loaded again
    // for the next chunk, and the auto ECC flag has to be written again with it. Without
    // verification one load serves all three chunks: the program counter is set back to the entry
    // twice, and the flag is written once. The empty setting verifies nothing, like "None".
    const Case cases[] = {
        {"Verify",
         "0",
         {"progw.alg", "verifyw.alg", "progw.alg", "verifyw.alg", "progw.alg", "verifyw.alg"},
         0,
         0},
        {"Verify",
         "1",
         {"progw.alg", "verifyw.alg", "progw.alg", "verifyw.alg", "progw.alg", "verifyw.alg"},
         0,
         3},
        {"None", "1", {"progw.alg"}, 2, 1},
        {"", "0", {"progw.alg"}, 2, 0},
    };
    for (const Case& c : cases) {
        host.SetOption("FlashVerifySetting", c.setting);
        host.SetOption("FlashAutoECCSetting", c.autoEcc);
        host.ClearJournal();
        Program(Pattern(0x300), 0x1000);
        const std::string name = std::string(c.setting) + ", auto ECC " + c.autoEcc;
        EXPECT_EQ(LoadedFiles(), c.files) << name;
        const std::vector<std::string> pcWrites = host.Calls("WriteRegister");
        EXPECT_EQ(pcWrites, std::vector<std::string>(c.pcRestarts, "WriteRegister(527, 0x08000000)")) << name;
        size_t eccWrites = 0;
        for (const std::string& entry : host.Calls("WriteMemory")) {
            eccWrites += entry == "WriteMemory(0x08001300, 1, 0, 4: 0x00000001)" ? 1 : 0;
        }
        EXPECT_EQ(eccWrites, c.eccFlagWrites) << name;
        EXPECT_EQ(host.ReadBytes(0x1000, 0x300), Pattern(0x300)) << name;
    }
}

TEST_F(ProgramTest, FastVerifyUsesTheSignatureAbove768Bytes) {
    host.SetOption("FlashVerifySetting", "Fast Verify");
    struct Case {
        size_t length;
        bool bigEndian;
        const char* verifier;
    };
    // A block of 768 bytes is still checked by verifyw.alg. 769 bytes are above the limit and are
    // rounded up to 772 for the signature, which counts whole words.
    const Case cases[] = {
        {768, false, "verifyw.alg"}, {772, false, "fverifyw.alg"},   {769, false, "fverifyw.alg"},
        {769, true, "fverifyw.alg"}, {0x1000, true, "fverifyw.alg"},
    };
    for (const Case& c : cases) {
        // Host and device must agree on the byte order, or the words behind the two signatures
        // would differ.
        host.SetBigEndian(c.bigEndian);
        device->m_bBigEndian = c.bigEndian;
        host.WriteBytes(0x4000, Pattern(0x1004, 0xC3));  // the padding bytes behind the data
        host.ClearJournal();
        const std::vector<unsigned char> data = Pattern(c.length);
        Program(data, 0x4000);  // the working verifiers leave 1 only when flash and expectation agree
        const std::string name = std::to_string(c.length) + (c.bigEndian ? " big-endian" : " little-endian");
        EXPECT_EQ(LoadedFiles(), (std::vector<std::string>{"progw.alg", c.verifier})) << name;
        if (std::string(c.verifier) == "fverifyw.alg") {
            const uint32_t chunk = static_cast<uint32_t>((c.length + 3) / 4 * 4);
            EXPECT_EQ(host.ReadWord(test_support::kFakeVerifyLength), chunk) << name;
            EXPECT_EQ(host.ReadWord(test_support::kFakeSignature),
                      test_support::TargetSignature(host, 0x4000, chunk / 4))
                << name;
        }
    }
}

TEST_F(ProgramTest, VerifyOnlyProgramsNothingAndChecksEveryChunk) {
    const std::vector<unsigned char> data = Pattern(0x1001);
    host.WriteBytes(0x2000, data);
    // None of these settings may matter here: a verify-only call reads the verify and verbose
    // options and no others, and it leaves the DAP register alone.
    host.SetOption("FlashBlankCheckToggle", "1");
    host.SetOption("FlashAutoECCSetting", "1");
    host.SetOption("FlashEnableOTP", "0");
    device->m_bUseDAP = true;
    struct Case {
        const char* setting;
        const char* verifier;
        bool bufferWritten;
    };
    // Verify compares the flash with the 4097 bytes in the buffer, so they have to be copied
    // there; Fast Verify works from the signature and leaves the buffer alone. The three bytes
    // behind the block are read from the flash in both cases, so the padding cannot cause a
    // mismatch.
    const Case cases[] = {{"Verify", "verifyw.alg", true}, {"Fast Verify", "fverifyw.alg", false}};
    for (const Case& c : cases) {
        host.SetOption("FlashVerifySetting", c.setting);
        host.ClearJournal();
        Program(data, 0x2000, true);
        EXPECT_EQ(LoadedFiles(), (std::vector<std::string>{"progw.alg", c.verifier})) << c.setting;
        EXPECT_EQ(host.Calls("GetProperty"), (std::vector<std::string>{"GetProperty(FlashVerifySetting)",
                                                                       "GetProperty(FlashVerboseMode)"}))
            << c.setting;
        EXPECT_TRUE(host.Calls("ReadRegister") == std::vector<std::string>{"ReadRegister(527)"}) << c.setting;
        EXPECT_TRUE(ProgrammedChunks().empty()) << c.setting;
        bool bufferWritten = false;
        for (const std::string& entry : host.Calls("WriteMemory")) {
            bufferWritten = bufferWritten || entry.rfind("WriteMemory(0x0800A000, 4097, 0, 1:", 0) == 0;
        }
        EXPECT_EQ(bufferWritten, c.bufferWritten) << c.setting;
        EXPECT_EQ(ByteReads(), (std::vector<std::string>{"0x00003001, 3"})) << c.setting;
    }
    // The pattern holds 0x11 at offset 0x800, so the 0x00 is a real difference. The setting is
    // still Fast Verify at this point, and the second check repeats the failure with Verify.
    host.WriteBytes(0x2800, {0x00});
    EXPECT_EQ(FailureText([&] { Program(data, 0x2000, true); }), "Flash verification failed");
    host.SetOption("FlashVerifySetting", "Verify");
    EXPECT_EQ(FailureText([&] { Program(data, 0x2000, true); }), "Flash verification failed");
}

TEST_F(ProgramTest, OtpAreasNeedTheirOption) {
    device->m_DataFlashOtp = FlashRange{true, 0xF000E000, 0xF000FFFF, 0xF0041C00, 0xF0041FFF};
    struct Case {
        uint32_t address;
        const char* option;  // null: the host does not know it
        bool verifyOnly;
        const char* file;  // null: skipped with the note
    };
    // The option guards programming only. With it off, a block that begins in an OTP area is
    // skipped without loading anything, while an option the host does not know counts as on.
    // Verifying goes ahead regardless and uses progw.alg.
    const Case cases[] = {
        {0xF000E000, "0", false, nullptr},        {0xF0041FFC, "0", false, nullptr},
        {0xF0000000, "0", false, nullptr},        {0xF0000000, nullptr, false, "otpprogw.alg"},
        {0xF0000000, "1", false, "otpprogw.alg"}, {0xF0040000, "1", false, "otpprogw.alg"},
        {0xF0000000, "0", true, "progw.alg"},     {0x00001000, "0", false, "progw.alg"},
    };
    for (const Case& c : cases) {
        if (c.option != nullptr) {
            host.SetOption("FlashEnableOTP", c.option);
        } else {
            host.RemoveProperty("FlashEnableOTP");
        }
        host.ClearJournal();
        const size_t messages = host.Messages().size();
        Program(Pattern(8), c.address, c.verifyOnly);
        char name[64];
        std::snprintf(name, sizeof name, "0x%08X option %s%s", c.address, c.option ? c.option : "missing",
                      c.verifyOnly ? " verify-only" : "");
        if (c.file == nullptr) {
            EXPECT_EQ(host.Journal(),
                      (std::vector<std::string>{"GetProperty(FlashEnableOTP)", "GetProperty(FlashEnableOTP)",
                                                std::string("DisplayMessage(") + kOtpNote + ")"}))
                << name;
            EXPECT_EQ(host.Messages().size(), messages + 1) << name;
        } else {
            ASSERT_FALSE(LoadedFiles().empty()) << name;
            EXPECT_EQ(LoadedFiles().front(), c.file) << name;
        }
    }
}

TEST_F(ProgramTest, FailedChunksNameTheirCause) {
    FailProgramming();
    struct Case {
        uint32_t address;
        size_t length;
        const char* autoEcc;
        const char* text;
    };
    const char* plain = "Flash algorithm returned an error during Flash programming";
    const char* withNote =
        "Flash algorithm returned an error during Flash programming. Note: Auto ECC generation is on, please "
        "make "
        "sure that the data sections are 64-bit memory aligned in your linker file; alternately, turn off "
        "Auto ECC "
        "generation in the On-Chip Flash settings";
    // A failed head word has a text of its own, even with auto ECC on. For the other chunks the
    // note comes with auto ECC on, except for the four bytes at address 0; eight bytes there or
    // four bytes at 0x0004 get it.
    const Case cases[] = {
        {0x8001, 2, "1", "Algorithm indicated it failed to flash the data"},
        {0x8000, 16, "0", plain},
        {0x8000, 16, "1", withNote},
        {0x0000, 4, "1", plain},
        {0x0000, 8, "1", withNote},
        {0x0004, 4, "1", withNote},
    };
    for (const Case& c : cases) {
        host.SetOption("FlashAutoECCSetting", c.autoEcc);
        EXPECT_EQ(FailureText([&] { Program(Pattern(c.length), c.address); }), c.text)
            << c.address << " length " << c.length << " auto ECC " << c.autoEcc;
        EXPECT_TRUE(host.Breakpoints().empty());
    }
}

TEST_F(ProgramTest, DapRegisterBitZeroIsSetForTheCallAndRestored) {
    struct Case {
        bool useDap;
        bool verifyOnly;
        uint64_t value;
        std::vector<std::string> writes;
    };
    // The value 0x10 is written as 0x11 for the call and put back as 0x10. With bit 0 already set
    // there is one write and nothing to put back. The last case checks that the upper half of the
    // 64-bit value survives both writes.
    const Case cases[] = {
        {false, false, 0x10, {}},
        {true, true, 0x10, {}},
        {true,
         false,
         0x10,
         {"WriteRegister(" + kDapRegister + ", 0x00000011)",
          "WriteRegister(" + kDapRegister + ", 0x00000010)"}},
        {true, false, 0x11, {"WriteRegister(" + kDapRegister + ", 0x00000011)"}},
        {true,
         false,
         0x100000010,
         {"WriteRegister(" + kDapRegister + ", 0x100000011)",
          "WriteRegister(" + kDapRegister + ", 0x100000010)"}},
    };
    // The verify-only case programs nothing, so the flash must hold the expected bytes beforehand.
    host.WriteBytes(0x1000, Pattern(8));
    for (const Case& c : cases) {
        device->m_bUseDAP = c.useDap;
        host.SetRegister(kDapRegisterId, c.value);
        host.ClearJournal();
        Program(Pattern(8), 0x1000, c.verifyOnly);
        std::vector<std::string> writes;
        for (const std::string& entry : host.Calls("WriteRegister")) {
            if (entry.rfind("WriteRegister(" + kDapRegister, 0) == 0) {
                writes.push_back(entry);
            }
        }
        EXPECT_EQ(writes, c.writes) << "DAP " << c.useDap << " verify-only " << c.verifyOnly << " value "
                                    << c.value;
        // One read is register 527; the DAP register adds the second, and only in a programming
        // call.
        EXPECT_EQ(host.Calls("ReadRegister").size(), c.useDap && !c.verifyOnly ? 2u : 1u);
        EXPECT_EQ(host.Register(kDapRegisterId), c.value);
        host.ClearJournal();
    }
}

TEST_F(ProgramTest, FailureStillRestoresTheDapRegisterAndRemovesTheBreakpoint) {
    device->m_bUseDAP = true;
    host.SetRegister(kDapRegisterId, 0x20);
    host.SetOption("FlashDiagnostics", "1");
    // The failure comes in the middle of the call, with the DAP bit set and the breakpoint in
    // place, so both have to be undone on the way out.
    host.FailOn("Run", 1, "target lost");
    EXPECT_EQ(FailureText([&] { Program(Pattern(8), 0x1000); }), "target lost");
    EXPECT_EQ(host.Register(kDapRegisterId), 0x20u);
    EXPECT_TRUE(host.Breakpoints().empty());
    ASSERT_FALSE(host.Messages().empty());
    EXPECT_EQ(host.Messages().front(), "-- Displaying Flash Diagnostic information --");
}

TEST_F(ProgramTest, NoRoomAboveTheStackFailsBeforeTheChunkLoop) {
    device->m_bUseDAP = true;
    // A RAM end equal to the buffer address leaves zero bytes and fails like an end below it.
    for (const uint32_t ramLength : {0xA000u, 0x9000u, 0x0u}) {
        device->m_Ram.uiLength = ramLength;
        host.ClearJournal();
        char expected[200];
        std::snprintf(
            expected, sizeof expected,
            "The RAM at 0x08000000 of length 0x%08X ends at or below the programming buffer address "
            "0x0800A000, which leaves no room for the data to program",
            ramLength);
        EXPECT_EQ(FailureText([&] { Program(Pattern(8), 0x1000); }), expected);
        EXPECT_EQ(host.CallCount("Run"), 0u);
        EXPECT_EQ(host.CallCount("WriteMemory"), 0u);
        // The DAP register is not written although m_bUseDAP is on: the room is checked before the
        // bit is set.
        EXPECT_EQ(host.CallCount("WriteRegister"), 0u);
    }
}

// Each area would wrap round to low addresses: the parameter words, the stack or the chunk's bytes would land
// on the flash at 0 and above.
TEST_F(ProgramTest, AreasRunningPastTheAddressSpaceFailBeforeAnythingIsWritten) {
    struct Case {
        const char* symbol;
        uint64_t value;
        const char* failure;
    };
    // The room is the RAM end minus the buffer in 32 bits: with the stack at 0xFFFF0000 the buffer
    // is 0xFFFF2000, and 0x08040000 - 0xFFFF2000 wraps to 0x0804E000. For 0xFFFFDFFD the stack
    // ends at 0xFFFFFFFD, which rounds up to 0x100000000; the address has to be kept wider than 32
    // bits for this to be noticed.
    const Case cases[] = {
        {"_pbuff", 0xFFFFFFF0,
         "The parameter block of \"_pbuff\" (0x1C bytes from 0xFFFFFFF0) would run past the end of the "
         "32-bit "
         "address space"},
        {"__stack", 0xFFFFF000,  // with _STACK_SIZE 0x2000
         "The stack of \"__stack\" (0x2000 bytes from 0xFFFFF000) would run past the end of the 32-bit "
         "address "
         "space"},
        {"__stack", 0xFFFFE000,  // the stack ends on the last address: the buffer would start at 0
         "The programming buffer behind \"__stack\" + \"_STACK_SIZE\" (0x8040000 bytes from 0x100000000) "
         "would "
         "run past the end of the 32-bit address space"},
        {"__stack", 0xFFFFDFFD,  // rounding up to a word takes the buffer past the end
         "The programming buffer behind \"__stack\" + \"_STACK_SIZE\" (0x8040000 bytes from 0x100000000) "
         "would "
         "run past the end of the 32-bit address space"},
        {"__stack", 0xFFFF0000,  // above the RAM: the largest chunk would reach round to 0x08040000
         "The programming buffer behind \"__stack\" + \"_STACK_SIZE\" (0x804E000 bytes from 0xFFFF2000) "
         "would "
         "run past the end of the 32-bit address space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        ScriptedProgram program = test_support::WorkingProgrammingAlgorithm();
        program.symbols[c.symbol] = c.value;
        host.AddProgram("progw.alg", program);
        host.ClearJournal();
        EXPECT_EQ(FailureText([&] { Program(Pattern(8), 0x1000); }), c.failure);
        EXPECT_TRUE(host.Calls("WriteMemory").empty());
        EXPECT_TRUE(host.Calls("Run").empty());
        // Address 0 is where a wrapped write would land, and 0x1000 is the target of the call;
        // both must still be zero.
        EXPECT_EQ(host.ReadBytes(0x0, 0x10), std::vector<unsigned char>(0x10, 0));
        EXPECT_EQ(host.ReadBytes(0x1000, 8), std::vector<unsigned char>(8, 0));
    }
}

TEST_F(ProgramTest, LengthZeroPreparesEverythingAndProgramsNothing) {
    device->m_bUseDAP = true;
    host.SetRegister(kDapRegisterId, 0);
    // The data pointer may be null with length 0, as no chunk is formed. The DAP bit is set and
    // put back all the same, but "_pexit" and "_pstatus" are not looked up, because they belong to
    // a run.
    device->Program(nullptr, 0x1000, 0, 0, false);
    EXPECT_EQ(LoadedFiles(), (std::vector<std::string>{"progw.alg"}));
    EXPECT_EQ(host.Calls("GetSymbolValue"),
              (std::vector<std::string>{"GetSymbolValue(ApiVersion)", "GetSymbolValue(_STACK_SIZE)",
                                        "GetSymbolValue(__stack)", "GetSymbolValue(_pbuff)"}));
    EXPECT_EQ(host.Calls("WriteRegister"),
              (std::vector<std::string>{"WriteRegister(" + kDapRegister + ", 0x00000001)",
                                        "WriteRegister(" + kDapRegister + ", 0x00000000)"}));
    EXPECT_EQ(host.CallCount("Run"), 0u);
}

TEST_F(ProgramTest, BufferAddressIsRoundedUpAndSymbolsKeepTheThirtyTwoBitRule) {
    ScriptedProgram program = test_support::WorkingProgrammingAlgorithm();
    // 0x08008000 + 0x2001 = 0x0800A001, which is rounded up to the word address 0x0800A004.
    program.symbols["_STACK_SIZE"] = 0x2001;
    host.AddProgram("progw.alg", program);
    Program(Pattern(4), 0x1000);
    const std::vector<std::string> writes = host.Calls("WriteMemory");
    EXPECT_NE(std::find(writes.begin(), writes.end(), "WriteMemory(0x08001200, 1, 0, 4: 0x0800A004)"),
              writes.end());
    EXPECT_NE(
        std::find(writes.begin(), writes.end(), "WriteMemory(0x0800A004, 4, 0, 1: 0x11 0x18 0x1F 0x26)"),
        writes.end());

    // An entry address that needs a 33rd bit is refused and not cut down to 0.
    program.entryPc = 0x100000000;
    host.AddProgram("progw.alg", program);
    EXPECT_EQ(FailureText([&] { Program(Pattern(4), 0x1000); }),
              "Tolvaric flash support only supports 32 bit addresses");
}

TEST_F(ProgramTest, MissingSettingsFailBeforeTheLoad) {
    host.RemoveProperty("FlashBlankCheckToggle");
    host.SetOption("FlashVerifySetting", "None");
    // A verify-only call does no blank check and so does not ask for the option that was removed.
    EXPECT_NO_THROW(Program(Pattern(4), 0x1000, true));
    EXPECT_EQ(FailureText([&] { Program(Pattern(4), 0x1000); }),
              "Unknown property \"FlashBlankCheckToggle\"");
    host.RemoveProperty("FlashVerifySetting");
    EXPECT_EQ(FailureText([&] { Program(Pattern(4), 0x1000, true); }),
              "Unknown property \"FlashVerifySetting\"");
    EXPECT_EQ(host.CallCount("LoadProgram"), 1u);  // only the verify-only call that succeeded
    // FlashVerifySetting is still gone, yet the address is what gets reported: the bank is looked
    // up before the settings are read.
    EXPECT_EQ(FailureText([&] { Program(Pattern(4), 0x30000); }),
              "The address 0x30000 does not map to a valid Flash Bank");
}

TEST_F(ProgramTest, BlankCheckCoversTheWholeBlockWithItsBank) {
    host.SetOption("FlashBlankCheckToggle", "1");
    host.WriteBytes(0x10000, std::vector<unsigned char>(16, 0xFF));
    // The blank check takes the block as given, 10 bytes from 0x10002, before the split into the
    // head word at 0x10000 and the 8 bytes from 0x10004. That split is why progw.alg and
    // verifyw.alg are each loaded twice.
    Program(Pattern(10), 0x10002);
    EXPECT_EQ(LoadedFiles(), (std::vector<std::string>{"blankw.alg", "progw.alg", "verifyw.alg", "progw.alg",
                                                       "verifyw.alg"}));
    const std::vector<std::string> writes = host.Calls("WriteMemory");
    // The first write is left out; the next four are the start, the length, the control register
    // and the bank number.
    const std::vector<std::string> blankCheckWords(writes.begin() + 1, writes.begin() + 5);
    EXPECT_EQ(blankCheckWords, (std::vector<std::string>{"WriteMemory(0x08001004, 1, 0, 4: 0x00010002)",
                                                         "WriteMemory(0x08001008, 1, 0, 4: 0x0000000A)",
                                                         "WriteMemory(0x0800100C, 1, 0, 4: 0xFFF87100)",
                                                         "WriteMemory(0x08001010, 1, 0, 4: 0x00000001)"}));
    EXPECT_NE(std::find(writes.begin(), writes.end(), "WriteMemory(0x08001210, 1, 0, 4: 0xFFF87100)"),
              writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), "WriteMemory(0x08001214, 1, 0, 4: 0x00000001)"),
              writes.end());
}

TEST_F(ProgramTest, TracesEntryAndExit) {
    test_support::CapturingLogger logger;
    const std::vector<unsigned char> data = Pattern(2);
    device->Program(data.data(), 0x1001, 2, 1, false);
    char entry[80];
    // %p looks different from platform to platform, so the expected text is built with it instead
    // of being fixed. The length is traced as eight hexadecimal digits, the page as a plain
    // number.
    std::snprintf(entry, sizeof entry, "2: FlashTolvaric::Program(%p,0x00001001,0x00000002,1)",
                  static_cast<const void*>(data.data()));
    EXPECT_EQ(logger.Lines().front(), entry);
    EXPECT_EQ(logger.Lines().back(), "3: FlashTolvaric::Program()");
}

}  // namespace
