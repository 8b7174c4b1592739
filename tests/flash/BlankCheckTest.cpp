#include <gtest/gtest.h>

#include "FakeAlgorithms.h"
#include "common/TextFormat.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using test_support::kBank0Control;
using test_support::kBank1Control;
using test_support::kFakeResult;
using Journal = std::vector<std::string>;

namespace {

// One run of blankw.alg as the target received it: start, length, control register, bank number.
struct Check {
    uint32_t uiStart;
    uint32_t uiLength;
    uint32_t uiControl;
    uint32_t uiBank;
    bool operator==(const Check& other) const {
        return uiStart == other.uiStart && uiLength == other.uiLength && uiControl == other.uiControl &&
               uiBank == other.uiBank;
    }
};

std::ostream& operator<<(std::ostream& out, const Check& check) {
    return out << std::hex << "{0x" << check.uiStart << ", 0x" << check.uiLength << ", 0x" << check.uiControl
               << ", " << std::dec << check.uiBank << "}";
}

using Checks = std::vector<Check>;

class BlankCheckTest : public FakeFlashFixture {
  protected:
    BlankCheckTest() {
        // Records each run's parameter block; the run succeeds.
        test_support::ScriptedProgram program = test_support::FakeAlgorithm();
        program.onRun = [this](test_support::ScriptedHost& h) -> const char* {
            const uint64_t block = test_support::kFakeStatus;
            checks.push_back(Check{h.ReadWord(block + 4), h.ReadWord(block + 8), h.ReadWord(block + 12),
                                   h.ReadWord(block + 16)});
            EXPECT_EQ(h.ReadWord(block + 20), 80u);
            h.WriteWord(block, 1);
            return nullptr;
        };
        host.AddProgram("blankw.alg", program);
    }
    Checks CheckRanges(std::vector<AddressRange> ranges) {
        device->m_vRanges = std::move(ranges);
        checks.clear();
        device->BlankCheck(true);
        return checks;
    }

    Checks checks;
};

TEST_F(BlankCheckTest, WholeBanksAreCheckedWithoutTheirCorrectionAreas) {
    device->BlankCheck(false);
    EXPECT_EQ(checks, (Checks{{0x0, 0x10000, kBank0Control, 0}, {0x10000, 0x10000, kBank1Control, 1}}));
    EXPECT_EQ(host.Calls("LoadProgram").size(), 2u);  // loaded for every run
    EXPECT_TRUE(host.Breakpoints().empty());
}

TEST_F(BlankCheckTest, RangesAreCutAtBankBoundaries) {
    struct Case {
        const char* name;
        std::vector<AddressRange> ranges;
        Checks expected;
    };
    const Case cases[] = {
        {"inside one bank", {{0x100, 0x2FF}}, {{0x100, 0x200, kBank0Control, 0}}},
        {"across two banks",
         {{0xFF00, 0x100FF}},
         {{0xFF00, 0x100, kBank0Control, 0}, {0x10000, 0x100, kBank1Control, 1}}},
        {"two ranges in order",
         {{0x10000, 0x10003}, {0x0, 0x3}},
         {{0x10000, 0x4, kBank1Control, 1}, {0x0, 0x4, kBank0Control, 0}}},
        {"correction area of one bank", {{0x00400000, 0x00400FFF}}, {{0x00400000, 0x1000, kBank0Control, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckRanges(c.ranges), c.expected) << c.name;
    }
}

// Without a range a blank check in range mode would check nothing and report the flash blank.
TEST_F(BlankCheckTest, RangeModeWithoutARangeFailsBeforeAnythingIsLoaded) {
    EXPECT_EQ(FailureText([&] { CheckRanges({}); }),
              "Range mode is on, but FlashRangeAddr gives no complete address range");
    EXPECT_TRUE(host.Journal().empty());
}

TEST_F(BlankCheckTest, RangesWhosePiecesWouldWrapAreRefusedBeforeAnythingIsChecked) {
    // Each would hand blankw.alg a length running past 0xFFFFFFFF (or reach beyond the range) and check
    // memory the range does not describe.
    const std::vector<AddressRange> cases[] = {
        {{0x2000, 0x1000}},          // high to low within one bank
        {{0x10100, 0x100}},          // high to low across banks
        {{0x00401F00, 0x00402100}},  // from bank 0's correction area into bank 1's
        {{0xF0000000, 0x00010010}},  // high to low, from bank 0's OTP area into bank 1
    };
    for (const auto& ranges : cases) {
        const AddressRange range = ranges.front();
        device->m_vRanges = ranges;
        checks.clear();
        EXPECT_EQ(
            FailureText([&] { device->BlankCheck(true); }),
            FormatText(
                "Cannot blank check the address range 0x%08X-0x%08X: it does not map onto the flash banks in "
                "ascending order",
                range.uiLow, range.uiHigh));
        EXPECT_TRUE(checks.empty()) << std::hex << range.uiLow << "-" << range.uiHigh;
    }
}

TEST_F(BlankCheckTest, AddressOutsideEveryBankEndsTheCheck) {
    device->m_vRanges = {AddressRange{0x100, 0x1FF}, AddressRange{0x20000000, 0x20000FFF}};
    EXPECT_NE(FailureText([&] { device->BlankCheck(true); }), "");
    EXPECT_EQ(checks, (Checks{{0x100, 0x100, kBank0Control, 0}}));
}

TEST_F(BlankCheckTest, FailureNamesAddressExpectedAndActualFromTheResultBlock) {
    test_support::ScriptedProgram program = test_support::FakeAlgorithmLeaving(0);
    host.AddProgram("blankw.alg", program);
    host.WriteWord(kFakeResult, 0x00000124);
    host.WriteWord(kFakeResult + 4, 0x12345678);  // actual
    host.WriteWord(kFakeResult + 8, 0xFFFFFFFF);  // expected
    host.SetOption("FlashDiagnostics", "1");
    EXPECT_EQ(FailureText([&] { device->BlankCheck(false); }),
              "Error during Blank Check @ address 0x00000124; expected 0xFFFFFFFF, actual 0x12345678");
    EXPECT_EQ(host.Calls("LoadProgram").size(), 1u);  // later banks are not checked
    EXPECT_TRUE(host.Messages().empty());             // no diagnostics for a reported failure
    const Journal reads = host.Calls("ReadMemory");
    EXPECT_EQ(reads, (Journal{"ReadMemory(0x08001000, 1, 0, 4)", "ReadMemory(0x08001100, 1, 0, 4)",
                              "ReadMemory(0x08001104, 1, 0, 4)", "ReadMemory(0x08001108, 1, 0, 4)"}));

    host.FailOn("ReadMemory", 7, "read failed");  // the second read of "_presult" in the next call
    EXPECT_EQ(FailureText([&] { device->BlankCheckByMemoryRange(0x0, 0x4, kBank0Control, 0); }),
              "read failed");
}

TEST_F(BlankCheckTest, ResultBlockRunningPastTheAddressSpaceIsNotRead) {
    test_support::ScriptedProgram program = test_support::FakeAlgorithmLeaving(0);
    program.symbols["_presult"] = 0xFFFFFFF8;  // its third word would be read from address 0
    host.AddProgram("blankw.alg", program);
    EXPECT_EQ(FailureText([&] { device->BlankCheckByMemoryRange(0x0, 0x4, kBank0Control, 0); }),
              "The result block of \"_presult\" (0xC bytes from 0xFFFFFFF8) would run past the end of the "
              "32-bit address space");
    EXPECT_EQ(host.Calls("ReadMemory"), (Journal{"ReadMemory(0x08001000, 1, 0, 4)"}));  // the status only
}

TEST_F(BlankCheckTest, VerboseLineComesBeforeTheLoad) {
    host.SetOption("FlashVerboseMode", "1");
    host.FailOn("LoadProgram", 1, "no such file");
    EXPECT_EQ(FailureText([&] { device->BlankCheckByMemoryRange(0x100, 0x200, kBank0Control, 0); }),
              "no such file");
    EXPECT_EQ(host.Messages(), (Journal{"Perform Blank Check at address 0x00000100 of length 0x00000200"}));
}

}  // namespace
