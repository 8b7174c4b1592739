// The built algorithm programs, run on each simulated core as the plug-in runs them: parameters in, status
// word out, flash changed only through the controller.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "SimFixture.h"
#include "sim/FlashControllerRegisters.h"

namespace sim_test {
namespace {

// Loads algorithm programs into a simulated device, hands them parameters as a block of words or
// through named symbols, runs them to their exit and compares the status word with kDone. The
// fixture's helpers load a program afresh on each call, while flash contents and injected faults
// stay in the device, so a test builds its state by calling them in order. Expected signatures and
// words are derived from device.BigEndian(), because the same bytes form different words on the
// two kinds of core.
constexpr uint32_t kController = 0xFFF87000;
// Has to lie clear of the programs' stack: 0x08008000 + 0x2000, the two values that
// ProgramsExportTheInterfaceSymbols checks. If the stack moves or grows, this address has to
// follow.
constexpr uint32_t kBuffer = 0x0800A000;  // __stack + _STACK_SIZE
constexpr uint32_t kClock = 80;
// The status word of a successful run. Most failure checks ask just for a different value, not for
// a particular error code.
constexpr uint32_t kDone = 1;

// The signature rule the plug-in applies on the host, over words in the given byte order.
uint32_t Signature(const std::vector<uint8_t>& bytes, bool bigEndian) {
    // Worked for "abcdefgh" in big-endian order: the first word gives 0x61626364; shifted it is
    // 0xC2C4C6C8, and XOR 0x65666768 makes 0xA7A2A1A0. The top bit was clear, so no feedback is
    // added.
    uint32_t signature = 0;
    // Stops at the last whole word; up to three trailing bytes are ignored.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word |= uint32_t{bytes[i + b]} << (bigEndian ? 8 * (3 - b) : 8 * b);
        }
        // Has to be taken before the shift, which pushes this bit out.
        const bool top = (signature & 0x80000000u) != 0;
        signature = (signature << 1) ^ word;
        if (top) {
            signature ^= 0x00400007u;
        }
    }
    return signature;
}

// A repeatable test pattern. Since 256 * 7 is 0 modulo 256, the bytes would repeat every 256
// without the (i >> 8) term; with it, data written to the wrong 256-byte page shows up as a
// difference.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

// Helpers that each load one program, pass its parameters and return its status word. Loading
// replaces the previous program, so symbols such as _presult have to be read before the next
// helper is called.
class AlgorithmTest : public SimFixture {
  protected:
    // progw.alg (or otpprogw.alg) over `bytes` at `address`; returns the status word.
    uint32_t Program(uint32_t address, const std::vector<uint8_t>& bytes, const char* file = "progw.alg",
                     bool autoEcc = false) {
        EXPECT_EQ(Load(file), "");
        if (autoEcc) {
            // Written after Load(), because it is a variable of the loaded program. The flag is
            // not cleared here: the ECC test expects a later Program() without autoEcc to find it
            // off again.
            WriteWord(Symbol("useAutoEccGeneration"), 1);
        }
        WriteBytes(kBuffer, bytes);
        const uint32_t block = Symbol("_pbuff");
        // The second word is also the place _pstatus points to, as checked below. It starts as 2,
        // so a program that never stores a status cannot be taken for one that returned kDone.
        const uint32_t words[] = {kBuffer,     2, address, static_cast<uint32_t>(bytes.size()),
                                  kController, 0, kClock};
        for (uint32_t i = 0; i < 7; ++i) {
            WriteWord(block + 4 * i, words[i]);
        }
        EXPECT_EQ(Symbol("_pstatus"), block + 4);
        EXPECT_EQ(RunToExit(), "");
        return ReadWord(Symbol("_pstatus"));
    }

    uint32_t EraseSector(uint32_t start, uint32_t length, uint32_t bank, uint32_t sector) {
        // The order in the block differs from the order of the arguments: bank is the fourth word,
        // sector the seventh.
        return RunWithBlock("erasew.alg", {start, length, kController, bank, kClock, 0, sector, 0x80});
    }

    // After a failure, _presult holds three words: the address, the value found there and the
    // value expected.
    uint32_t BlankCheck(uint32_t start, uint32_t length) {
        return RunWithBlock("blankw.alg", {start, length, kController, 0, kClock});
    }

    // This program takes its parameters through separate symbols instead of a block. The signature
    // has to be computed in the device's byte order.
    uint32_t FastVerify(uint32_t start, uint32_t length, uint32_t signature) {
        EXPECT_EQ(Load("fverifyw.alg"), "");
        return RunWithSymbols({{"_psa", signature},
                               {"_pcntl", kController},
                               {"_pcore", 0},
                               {"_pstart", start},
                               {"_plength", length},
                               {"_pdelay1", kClock}});
    }
};

TEST_P(AlgorithmTest, ProgramsChunkInTargetByteOrderAndOnlyClearsBits) {
    const std::vector<uint8_t> data = Pattern(0x400, 3);
    EXPECT_EQ(Program(0x00008000, data), kDone);
    EXPECT_EQ(ReadBytes(0x00008000, data.size()), data);
    // The same word with a bit set again needs a 0 to 1 change, which flash cannot do.
    std::vector<uint8_t> raised(data.begin(), data.begin() + 4);
    // Guards the premise of the next step: the byte is 0x03, so raising it to 0xFF really needs
    // bits to go from 0 to 1.
    ASSERT_NE(raised[0], 0xFF);
    raised[0] = 0xFF;
    EXPECT_NE(Program(0x00008000, raised), kDone);
    EXPECT_EQ(ReadBytes(0x00008000, 4), std::vector<uint8_t>(data.begin(), data.begin() + 4));
}

TEST_P(AlgorithmTest, ErasesOneSectorWithItsCorrectionBytes) {
    const std::vector<uint8_t> zeros(16, 0x00);
    ASSERT_EQ(Program(0x00007FF8, zeros), kDone);        // last 8 bytes of sector 0, first 8 of sector 1
    // One correction byte covers 8 bytes of flash, so address a of this flash has its byte at
    // 0x00400000 + a / 8: 0x7FF8 gives 0x00400FFF and 0x8000 gives 0x00401000. They are set
    // directly, because programming without the ECC flag leaves them erased.
    device.OverwriteFlash(0x00400FFF, zeros.data(), 2);  // correction bytes of both
    EXPECT_EQ(EraseSector(0x00008000, 0x8000, 0, 1), kDone);
    EXPECT_EQ(ReadBytes(0x00007FF8, 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ReadBytes(0x00400FFF, 2), (std::vector<uint8_t>{0x00, 0xFF}));
}

TEST_P(AlgorithmTest, EraseFailuresReachTheStatusWord) {
    EXPECT_NE(EraseSector(0xF0000000, 0x2000, 0, 0), kDone);  // OTP
    EXPECT_NE(EraseSector(0x00008004, 0x8000, 0, 1), kDone);  // not a sector start
    // Injected last, so that the two failures above come from their arguments alone. This erase
    // names a sector by its proper start and length, and fails through the fault.
    device.Faults().FailSector(0xF0204000);
    EXPECT_NE(EraseSector(0xF0204000, 0x4000, 7, 1), kDone);
}

TEST_P(AlgorithmTest, OtpIsProgrammedOnlyByTheOtpAlgorithm) {
    const std::vector<uint8_t> data = Pattern(8, 0x40);
    EXPECT_NE(Program(0xF000E000, data), kDone);
    // The refused attempt must leave the cells erased, since the next step programs the same ones.
    EXPECT_EQ(ReadBytes(0xF000E000, 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(Program(0xF000E000, data, "otpprogw.alg"), kDone);
    EXPECT_EQ(ReadBytes(0xF000E000, 8), data);
}

TEST_P(AlgorithmTest, AutomaticEccProgramsTheCorrectionByteOfEachCompleteUnit) {
    // 20 bytes are two complete 8-byte units and half of a third.
    const std::vector<uint8_t> data = Pattern(20, 0x11);
    ASSERT_EQ(Program(0xF0200000, data, "progw.alg", true), kDone);
    const std::vector<uint8_t> correction = ReadBytes(0xF0100000, 3);
    for (int unit = 0; unit < 2; ++unit) {
        // The expected code is the complement of the XOR of the unit's bytes. For unit 0, 0x11 to
        // 0x42 in steps of 7, the XOR is 0x50 and the correction byte 0xAF.
        uint8_t code = 0;
        for (int i = 0; i < 8; ++i) {
            code ^= data[8 * unit + i];
        }
        EXPECT_EQ(correction[unit], static_cast<uint8_t>(~code)) << "unit " << unit;
    }
    EXPECT_EQ(correction[2], 0xFF) << "the third unit is incomplete";
    ASSERT_EQ(Program(0x00001000, data), kDone);
    // The correction byte for 0x00001000 is at 0x00400000 + 0x1000 / 8.
    EXPECT_EQ(ReadBytes(0x00400200, 1), std::vector<uint8_t>{0xFF}) << "no correction byte without the flag";
}

TEST_P(AlgorithmTest, StuckBitFailsProgramming) {
    device.Faults().StickBit(0x00020002, 5, true);
    EXPECT_NE(Program(0x00020000, std::vector<uint8_t>(8, 0x00)), kDone);
    // Bit 5 stays 1, so the third byte reads 0x20 instead of 0. Programming stops at that word:
    // the second word is still erased.
    EXPECT_EQ(ReadBytes(0x00020000, 8), (std::vector<uint8_t>{0, 0, 0x20, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A bit that sticks at 1 in programmed flash reads 1 at once, and verification sees it.
    ASSERT_EQ(Program(0x00020100, std::vector<uint8_t>(8, 0x00)), kDone);
    device.Faults().StickBit(0x00020104, 0, true);
    EXPECT_EQ(ReadBytes(0x00020104, 1), std::vector<uint8_t>{0x01});
    // Zero words give the signature 0. The stuck bit makes the second word 0x00000001 or
    // 0x01000000, depending on the byte order, so the signature no longer matches.
    EXPECT_NE(FastVerify(0x00020100, 8, Signature(std::vector<uint8_t>(8, 0x00), device.BigEndian())), kDone);
}

TEST_P(AlgorithmTest, StuckAtZeroBitInAnErasedSectorFailsBlankCheck) {
    device.Faults().StickBit(0x00180105, 2, false);
    EXPECT_EQ(ReadBytes(0x00180104, 4), (std::vector<uint8_t>{0xFF, 0xFB, 0xFF, 0xFF})) << "reads 0 at once";
    EXPECT_NE(BlankCheck(0x00180000, 0x20000), kDone);
    const uint32_t result = Symbol("_presult");
    // The address reported is that of the word, 0x00180104, although the stuck bit is in the byte
    // after it.
    EXPECT_EQ(ReadWord(result), 0x00180104u);
    EXPECT_EQ(ReadWord(result + 4), device.BigEndian() ? 0xFFFBFFFFu : 0xFFFFFBFFu);
    EXPECT_NE(EraseSector(0x00180000, 0x20000, 1, 0), kDone) << "an erase does not clear it either";
}

TEST_P(AlgorithmTest, BlankCheckReportsTheFirstCellThatIsNotErased) {
    EXPECT_EQ(BlankCheck(0x00180000, 0x20000), kDone);
    ASSERT_EQ(Program(0x00180100, {0x12, 0x34, 0x56, 0x78}), kDone);
    EXPECT_NE(BlankCheck(0x00180000, 0x20000), kDone);
    const uint32_t result = Symbol("_presult");
    const uint32_t actual = device.BigEndian() ? 0x12345678 : 0x78563412;
    EXPECT_EQ(ReadWord(result), 0x00180100u);
    EXPECT_EQ(ReadWord(result + 4), actual);
    EXPECT_EQ(ReadWord(result + 8), 0xFFFFFFFFu);
    // Unaligned ends are checked byte by byte.
    EXPECT_NE(BlankCheck(0x00180101, 2), kDone);
    // At an unaligned address the result is one byte wide: 0x34 is the second byte programmed
    // above, and the expected value is 0xFF instead of a full word.
    EXPECT_EQ(ReadWord(result), 0x00180101u);
    EXPECT_EQ(ReadWord(result + 4), 0x34u);
    EXPECT_EQ(ReadWord(result + 8), 0xFFu);
    // Starts just behind the programmed word and ends where the full check ended: 0x20000 - 4 =
    // 0x1FFFC.
    EXPECT_EQ(BlankCheck(0x00180104, 0x1FFFC), kDone);
}

TEST_P(AlgorithmTest, VerifyComparesFlashWithTheBuffer) {
    const std::vector<uint8_t> data = Pattern(0x100, 9);
    ASSERT_EQ(Program(0x00010000, data), kDone);
    // Loading this program leaves the buffer alone, so it still holds the data that Program() put
    // there and flash can be compared with it.
    ASSERT_EQ(Load("verifyw.alg"), "");
    const std::map<std::string, uint32_t> parameters = {{"_pbuff", kBuffer}, {"_pcntl", kController},
                                                        {"_pcore", 0},       {"_pstart", 0x00010000},
                                                        {"_plength", 0x100}, {"_pdelay1", kClock}};
    EXPECT_EQ(RunWithSymbols(parameters), kDone);
    // One flipped bit, in the buffer and not in flash, at an offset that is not word-aligned. The
    // program is run again without being loaded again.
    WriteBytes(kBuffer + 0x81, {static_cast<uint8_t>(data[0x81] ^ 0x10)});
    EXPECT_NE(RunWithSymbols(parameters), kDone);
}

TEST_P(AlgorithmTest, SignatureOnTheTargetMatchesTheHostRule) {
    const bool bigEndian = device.BigEndian();
    // "abcdefgh": the worked values of the rule for either byte order.
    const std::vector<uint8_t> text = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    ASSERT_EQ(Program(0xF0204000, text), kDone);
    EXPECT_EQ(FastVerify(0xF0204000, 8, bigEndian ? 0xA7A2A1A0 : 0xA0A1A2A7), kDone);
    // The value for the other byte order has to fail, which shows that the target reads its words
    // in its own order.
    EXPECT_NE(FastVerify(0xF0204000, 8, bigEndian ? 0xA0A1A2A7 : 0xA7A2A1A0), kDone);

    const std::vector<uint8_t> data = Pattern(0x1000, 0x5A);
    ASSERT_EQ(Program(0x00040000, data), kDone);
    EXPECT_EQ(FastVerify(0x00040000, 0x1000, Signature(data, bigEndian)), kDone);
    EXPECT_NE(FastVerify(0x00040000, 0x1000, Signature(data, !bigEndian)), kDone);
    // Trailing bytes beyond the last whole word are not part of the signature.
    EXPECT_EQ(FastVerify(0x00040000, 0x1003, Signature(data, bigEndian)), kDone);
}

TEST_P(AlgorithmTest, PllAlgorithmWritesValueAndMask) {
    // After the leading 2 come two triples of address, value and mask, and the register receives
    // value & mask. The first mask clears bit 22, turning 0x12C40F01 into 0x12840F01; the second
    // mask keeps every bit.
    const uint32_t status = RunWithBlock(
        "wr_pll.alg", {2, 0xFFFFFF70, 0x12C40F01, 0xFFBFFFFF, 0xFFFFFF74, 0x0A0A0301, 0xFFFFFFFF});
    EXPECT_EQ(status, kDone);
    EXPECT_EQ(ReadWord(0xFFFFFF70), 0x12840F01u);
    EXPECT_EQ(ReadWord(0xFFFFFF74), 0x0A0A0301u);
}

// One profiling record as the plug-in reads it: 16-bit units in host order, then the bytes of each 4-byte
// field reversed for a big-endian target.
struct ProfileFields {
    uint16_t vtIndex, vtRefPv, vtMin, vtMax;
    uint32_t vtBits;
    float vtMean, vtStdDev;
    uint16_t bccIndex, bccRefEv, bccMin, bccMax;
    uint32_t bccBit;
    float bccMean, bccStdDev;
    uint16_t vtRefRv, bccRefRi;
};
// 8 + 4 + 8 + 8 + 4 + 8 + 4 bytes with no padding. The records are read straight into an array of
// this type as 22 units of 16 bits each, so any padding would shift the fields.
static_assert(sizeof(ProfileFields) == 44, "record layout");

TEST_P(AlgorithmTest, ProfilingMeasuresTheSelectedSector) {
    ASSERT_EQ(Program(0x00008000, std::vector<uint8_t>(0x100, 0x0F)), kDone);  // 16 programmed bits per word
    ASSERT_EQ(Program(0x00008100, std::vector<uint8_t>(0x100, 0x00)), kDone);  // 32 programmed bits per word
    ASSERT_EQ(Load("ProfDevice.alg"), "");
    const uint8_t rwait = 3;
    const uint16_t hclk = 80;
    // Each variable is written with its own width, 1, 2 or 8 bytes, as the last argument says.
    ASSERT_EQ(host.WriteMemory(&rwait, 1, Symbol("_u8Rwait"), 1, 1), nullptr);
    ASSERT_EQ(host.WriteMemory(&hclk, 1, Symbol("_u16Hclk"), 1, 2), nullptr);
    // Bit n selects sector n, so this is sector 1, where the data was programmed; its record is
    // records[1].
    WriteWord(Symbol("_u32Bank0SelectedSectors"), 1u << 1);
    const uint64_t bank7 = uint64_t{1} << 40;  // bank 7 has no sector 40
    ASSERT_EQ(host.WriteMemory(&bank7, 1, Symbol("_u64Bank7SelectedSectors"), 1, 8), nullptr);
    ASSERT_EQ(RunToExit("pexit"), "");

    // Bank 7's records begin at index 32, one for each bit of its 64-bit mask: 32 + 64 = 96.
    std::vector<ProfileFields> records(96);
    ASSERT_EQ(host.ReadMemory(records.data(), 96 * 22, Symbol("_oVBL_ValidationData"), 0, 2), nullptr);
    if (device.BigEndian()) {
        for (ProfileFields& record : records) {
            for (void* field : {static_cast<void*>(&record.vtBits), static_cast<void*>(&record.vtMean),
                                static_cast<void*>(&record.vtStdDev), static_cast<void*>(&record.bccBit),
                                static_cast<void*>(&record.bccMean), static_cast<void*>(&record.bccStdDev)}) {
                std::reverse(static_cast<uint8_t*>(field), static_cast<uint8_t*>(field) + 4);
            }
        }
    }
    const ProfileFields& sector = records[1];
    EXPECT_EQ(sector.vtIndex, 1);
    EXPECT_EQ(sector.vtRefPv, hclk);
    EXPECT_EQ(sector.vtRefRv, rwait);
    EXPECT_EQ(sector.vtMin, 16);
    EXPECT_EQ(sector.vtMax, 32);
    // The vt fields count programmed bits over the 128 words that have any: 1024 + 2048 = 3072, a
    // mean of 24, and every word is 8 away from it.
    EXPECT_EQ(sector.vtBits, 64u * 16 + 64u * 32);
    EXPECT_FLOAT_EQ(sector.vtMean, 24.0f);
    EXPECT_FLOAT_EQ(sector.vtStdDev, 8.0f);
    // The bcc fields count erased bits over the words that have any. The sector has 8192 words: 64
    // are half programmed with 16 erased bits, 64 have none and are left out, and 8064 are
    // untouched with 32. That makes 8128 words and 259072 bits.
    EXPECT_EQ(sector.bccMin, 16);
    EXPECT_EQ(sector.bccMax, 32);
    EXPECT_EQ(sector.bccBit, 64u * 16 + 8064u * 32);
    EXPECT_NEAR(sector.bccMean, 259072.0 / 8128.0, 1.0 / 256);
    EXPECT_GT(sector.bccStdDev, 0.0f);
    const std::vector<uint8_t> zeros(44, 0);
    EXPECT_EQ(std::memcmp(&records[32 + 40], zeros.data(), 44), 0) << "a sector the device does not have";
}

TEST_P(AlgorithmTest, ProgramsExportTheInterfaceSymbols) {
    const std::map<std::string, std::vector<std::string>> symbols = {
        {"InitRuncode.alg", {"_pexit"}},
        {"wr_pll.alg", {"_pstatus", "_pexit"}},
        {"erasew.alg", {"_pstatus", "_pexit"}},
        {"blankw.alg", {"_pstatus", "_pexit", "_presult"}},
        {"progw.alg", {"_pstatus", "_pexit", "_pbuff", "useAutoEccGeneration"}},
        {"otpprogw.alg", {"_pstatus", "_pexit", "_pbuff", "useAutoEccGeneration"}},
        {"verifyw.alg",
         {"_pstatus", "_pexit", "_pbuff", "_pcntl", "_pcore", "_pstart", "_plength", "_pdelay1"}},
        {"fverifyw.alg",
         {"_pstatus", "_pexit", "_psa", "_pcntl", "_pcore", "_pstart", "_plength", "_pdelay1"}},
        {"StartDevice.alg", {"_pexit", "_u32PllCtrl1", "_u32PllCtrl2", "_u16Hclk"}},
        {"ProfDevice.alg",
         {"pexit", "_u8Rwait", "_u8Ewait", "_u16Hclk", "_u32Bank0SelectedSectors", "_u32Bank1SelectedSectors",
          "_u64Bank7SelectedSectors", "_oVBL_ValidationData"}},
    };
    for (const auto& program : symbols) {
        ASSERT_EQ(Load(program.first), "") << program.first;
        EXPECT_EQ(Symbol("ApiVersion"), 0x0210u) << program.first;
        EXPECT_EQ(Symbol("__stack"), 0x08008000u) << program.first;
        EXPECT_EQ(Symbol("_STACK_SIZE"), 0x2000u) << program.first;
        for (const std::string& name : program.second) {
            uint64_t value = 0;
            // Just the presence of the symbol is checked here; its value may differ between
            // programs.
            EXPECT_EQ(host.GetSymbolValue(name.c_str(), &value), nullptr) << program.first << " " << name;
        }
    }
}

// What a sequence of every kind of algorithm run leaves: status and result words, the core registers after
// the last run, and every flash cell.
struct Outcome {
    std::vector<uint32_t> words;
    std::vector<uint64_t> registers;
    std::string flash;
};

TEST_P(AlgorithmTest, RenewedEnginesRunTheAlgorithmsAlike) {
    const auto runAll = [this] {
        Outcome outcome;
        const std::vector<uint8_t> data = Pattern(0x800, 0x21);
        // A braced list is evaluated from left to right, so this is the order of the runs. The
        // _presult word has to be read directly after its blank check, before the next program is
        // loaded. Nine words come from eight runs.
        outcome.words = {EraseSector(0x00008000, 0x8000, 0, 1),
                         Program(0x00008000, data),
                         Program(0xF0200000, Pattern(0x40, 0x33), "progw.alg", true),
                         Program(0xF000E000, Pattern(8, 0x44), "otpprogw.alg"),
                         BlankCheck(0x00008000, 0x8000),
                         ReadWord(Symbol("_presult")),
                         BlankCheck(0x00180000, 0x20000),
                         FastVerify(0x00008000, 0x800, Signature(data, device.BigEndian())),
                         EraseSector(0x00008000, 0x8000, 0, 1)};
        // The registers still hold what the last run left, as nothing has been loaded since.
        for (uint64_t id = sim::kFirstCoreRegisterId; id <= sim::kStatusRegisterId; ++id) {
            uint64_t value = 0;
            EXPECT_EQ(host.ReadRegister(id, &value), nullptr);
            outcome.registers.push_back(value);
        }
        std::ostringstream flash;
        device.SaveState(flash);
        outcome.flash = flash.str();
        return outcome;
    };
    const Outcome plain = runAll();
    // The first blank check covers the sector just programmed, so it has to fail and name the
    // sector's first word, 0x00008000.
    EXPECT_EQ(plain.words, (std::vector<uint32_t>{kDone, kDone, kDone, kDone, 0x80000000u, 0x00008000, kDone,
                                                  kDone, kDone}))
        << "the sequence does what it should";
    ASSERT_EQ(device.Processor().Renewals(), 0u);

    // Both sequences have to start from erased flash and a reset core, or their outcomes could not
    // be compared.
    device.EraseAllFlash();
    device.Reset();
    device.Processor().SetRenewalThreshold(1);  // a fresh engine for every run after the first
    const Outcome renewed = runAll();
    // One for each of the eight runs. Even the first gets a fresh engine, because the old one has
    // already served the plain sequence.
    EXPECT_EQ(device.Processor().Renewals(), 8u);
    EXPECT_EQ(renewed.words, plain.words);
    EXPECT_EQ(renewed.registers, plain.registers);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both flash images.
    EXPECT_TRUE(renewed.flash == plain.flash) << "flash contents differ";
}

TEST_P(AlgorithmTest, RunawayRunEndsWithAnErrorText) {
    ASSERT_EQ(Load("InitRuncode.alg"), "");
    host.SetInstructionBudget(10000);
    // Calls Run() directly instead of RunToExit(), so the instruction budget is what ends the run.
    const char* error = host.Run();  // no breakpoint: the CPU parks at _pexit for ever
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("did not reach a breakpoint within 10000 instructions"),
              std::string::npos)
        << error;
    EXPECT_EQ(host.Counters().ullInstructions, 10000u);
}

// Every test above runs once for each entry of kCoreCases, so expectations must hold for all of
// those cores or depend on device.BigEndian().
INSTANTIATE_TEST_SUITE_P(Cores, AlgorithmTest, ::testing::ValuesIn(kCoreCases), CaseName);

}  // namespace
}  // namespace sim_test
