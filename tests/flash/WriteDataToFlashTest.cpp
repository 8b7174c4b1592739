/*
 * Drives WriteDataToFlash against a scripted host and checks which steps it takes, in what order,
 * and what ends up in flash. The first write of a cycle initialises the device and erases, later
 * ones program, and NotifyEvent ends the cycle. StepRecorder turns entry traces and the host's
 * Yield calls into one list of steps, while the flash contents are read back from the host. Steps
 * and call counts build up over a test, so loops over several cases look only at what was added
 * since the case began.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "FakeAlgorithms.h"
#include "WorkingAlgorithms.h"
#include "qx_logger/Logging.h"

using test_support::FailureText;
using test_support::ScriptedHost;

namespace {

// Makes test data whose bytes depend on their position. The term i / 251 breaks the 256-byte
// period that 5 * i alone would have: with the default start, byte 0 is 0x21 and byte 256 is 0x22,
// so data taken from 256 bytes too far off does not match.
std::vector<unsigned char> Pattern(size_t length, unsigned char first = 0x21) {
    std::vector<unsigned char> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>(first + 5 * i + i / 251);
    }
    return bytes;
}

// Records the write path's steps in the order they reach the host: the operations it calls (from their entry
// trace lines) merged with the host's Yield calls.
class StepRecorder : public Logging::FormattingLogger {
  public:
    // Installs itself as the one global logger, so a test that puts another logger in its place
    // has to put this one back if it still needs steps. The journal must not be cleared while
    // recording, because the steps are stored with positions in it.
    explicit StepRecorder(const ScriptedHost& host) : m_host(host) {
        Logging::LoggerFactory::SetInstance(this);
    }
    ~StepRecorder() override { Logging::LoggerFactory::SetInstance(nullptr); }
    // A copy would not be the installed logger, and destroying it would remove the logger that is.
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;

    // "init", "erase", "sector erase <start> <end>", "program <address> <length>", "yield".
    std::vector<std::string> Steps() const {
        // Works on a copy, so Steps can be called again later in a test without adding the yields
        // twice.
        std::vector<std::pair<size_t, std::string>> steps = m_steps;
        const std::vector<std::string>& journal = m_host.Journal();
        for (size_t i = 0; i < journal.size(); ++i) {
            if (journal[i].rfind("Yield(", 0) == 0) {
                steps.emplace_back(i, "yield");  // after the steps traced while the journal was this long
            }
        }
        // The sort must be stable. A step traced while the journal held n entries came before
        // entry n, so when a yield has that same index the step has to stay ahead of it, as it was
        // put in the list first. Steps with no host call between them keep their order too.
        std::stable_sort(steps.begin(), steps.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> names;
        for (const auto& step : steps) {
            names.push_back(step.second);
        }
        return names;
    }

  protected:
    void Write(int level, const std::string& line) override {
        // Entry traces come at level 2. Exit traces come at level 3 in the form
        // "FlashTolvaric::Verify()", so for an operation without arguments they would read like a
        // second entry.
        if (level != 2) {
            return;
        }
        std::string step;
        if (line == "FlashTolvaric::InitializeDevice()") {
            step = "init";
        } else if (line == "FlashTolvaric::Erase()") {
            step = "erase";
        } else if (line.rfind("FlashTolvaric::SectorErase(", 0) == 0) {
            // The text up to and including the bracket is 27 characters long. The start address
            // takes the next 10, two characters separate it from the end address, and that begins
            // at 39.
            step = "sector erase " + line.substr(27, 10) + " " + line.substr(39, 10);
        } else if (line.rfind("FlashTolvaric::Program(", 0) == 0) {
            // Skips the first argument up to its comma, whatever its width. The address follows
            // with 10 characters, then one comma, which puts the length 11 characters after the
            // address.
            const size_t address = line.find(',') + 1;
            step = "program " + line.substr(address, 10) + " " + line.substr(address + 11, 10);
        }
        if (!step.empty()) {
            // The journal's length at this moment is the step's place among the host calls.
            m_steps.emplace_back(m_host.Journal().size(), step);
        }
    }

  private:
    const ScriptedHost& m_host;
    std::vector<std::pair<size_t, std::string>> m_steps;
};

using Steps = std::vector<std::string>;

// "erasew.alg" that erases its sector: every byte of it reads 0xFF afterwards.
test_support::ScriptedProgram ErasingAlgorithm() {
    test_support::ScriptedProgram program = test_support::FakeAlgorithm();
    program.onRun = [](ScriptedHost& h) -> const char* {
        // The start and the length of the sector lie in the two words after the status word, where
        // the device has written them before the run.
        const uint32_t start = h.ReadWord(test_support::kFakeStatus + 4);
        const uint32_t length = h.ReadWord(test_support::kFakeStatus + 8);
        h.WriteBytes(start, std::vector<unsigned char>(length, 0xFF));
        // Status 1 reports success; without it the erase would fail although the bytes are already
        // 0xFF.
        h.WriteWord(test_support::kFakeStatus, 1);
        return nullptr;
    };
    return program;
}

class WriteDataToFlashTest : public test_support::WorkingFlashFixture {
  protected:
    WriteDataToFlashTest() { host.WriteWord(kMemoryMapWordAddress, 0); }

    void Write(const std::vector<unsigned char>& data, uint32_t address) {
        device->WriteDataToFlash(data.data(), address, static_cast<uint32_t>(data.size()), 0);
    }

    std::vector<unsigned char> Flash(uint32_t address, size_t length) const {
        return host.ReadBytes(address, length);
    }

    size_t JournalCount(const std::string& entry) const {
        return static_cast<size_t>(std::count(host.Journal().begin(), host.Journal().end(), entry));
    }

    // Made after the base class's host and destroyed before it, so the reference it holds stays
    // valid.
    StepRecorder recorder{host};
};

TEST_F(WriteDataToFlashTest, FirstWriteOfACycleInitialisesAndErasesLaterWritesOnlyProgram) {
    const std::vector<unsigned char> first = Pattern(0x20);
    const std::vector<unsigned char> second = Pattern(0x10, 0x90);
    Write(first, 0x1000);
    Write(second, 0x2000);
    // Both writes come after a single init and erase. A yield follows every step, which gives the
    // host a chance to stop the write between any two.
    EXPECT_EQ(recorder.Steps(), (Steps{"init", "yield", "erase", "yield", "program 0x00001000 0x00000020",
                                       "yield", "program 0x00002000 0x00000010", "yield"}));
    EXPECT_EQ(Flash(0x1000, 0x20), first);
    EXPECT_EQ(Flash(0x2000, 0x10), second);
    EXPECT_TRUE(device->m_bDeviceInitialized);
    EXPECT_TRUE(device->m_bFlashErased);
}

TEST_F(WriteDataToFlashTest, NecessarySectorsOnlyErasesTheSectorsOfEveryWrite) {
    host.SetOption("FlashEraseSelection", kNecessarySectorsOnly);
    Write(Pattern(0x20), 0x7FF0);
    Write(Pattern(0x10), 0x9000);
    // The end passed to the sector erase is exclusive: 0x7FF0 + 0x20 = 0x8010. This mode comes
    // before each program step, where the whole erase comes once per cycle.
    EXPECT_EQ(recorder.Steps(),
              (Steps{"init", "yield", "sector erase 0x00007FF0 0x00008010", "yield",
                     "program 0x00007FF0 0x00000020", "yield", "sector erase 0x00009000 0x00009010", "yield",
                     "program 0x00009000 0x00000010", "yield"}));
    EXPECT_FALSE(device->m_bFlashErased);
    EXPECT_EQ(device->m_vErasedSectors.size(), 2u);
    EXPECT_EQ(host.Calls("BeginProgress").size(), 0u);  // no whole erase
}

// A block of no bytes touches no sector, not even the one that holds its address.
TEST_F(WriteDataToFlashTest, EmptyBlockUnderNecessarySectorsOnlyErasesNothing) {
    // This erase really fills its sector with 0xFF, so an unwanted one would destroy the word at
    // 0x8010.
    host.AddProgram("erasew.alg", ErasingAlgorithm());
    host.SetOption("FlashEraseSelection", kNecessarySectorsOnly);
    const std::vector<unsigned char> word = {0x12, 0x34, 0x56, 0x78};
    host.WriteBytes(0x8010, word);
    device->WriteDataToFlash(word.data(), 0x8100, 0, 0);
    // Ends the cycle, so the write further down goes through initialisation and sector erase
    // afresh.
    device->NotifyEvent(1);
    // The sector erase is still entered, with its start equal to its end, but loads no program. No
    // program step follows, as there is nothing to write.
    EXPECT_EQ(recorder.Steps(), (Steps{"init", "yield", "sector erase 0x00008100 0x00008100", "yield"}));
    EXPECT_EQ(JournalCount("LoadProgram(erasew.alg, FakeLib, /lib/)"), 0u);
    EXPECT_EQ(Flash(0x8010, 4), word);
    Write(Pattern(0x10), 0x8100);  // a block of bytes there erases the sector
    // The counterpart to the check above: the word does lie in the sector of 0x8100, so its
    // survival there was no accident of the addresses.
    EXPECT_EQ(Flash(0x8010, 4), std::vector<unsigned char>(4, 0xFF));
}

TEST_F(WriteDataToFlashTest, VerifyOnlyInitialisesButNeverErasesOrPrograms) {
    const std::vector<unsigned char> data = Pattern(0x40);
    // The data has to be in flash beforehand, since nothing gets programmed and the check would
    // otherwise fail.
    host.WriteBytes(0x3000, data);
    host.SetOption("FlashProgramVerifyOnly", "1");
    Write(data, 0x3000);
    Write(data, 0x3000);
    EXPECT_EQ(recorder.Steps(), (Steps{"init", "yield", "program 0x00003000 0x00000040", "yield",
                                       "program 0x00003000 0x00000040", "yield"}));
    EXPECT_EQ(host.CallCount("BeginProgress"), 0u);
    EXPECT_EQ(JournalCount("LoadProgram(erasew.alg, FakeLib, /lib/)"), 0u);
    // Damages one byte in the middle of the block. The pattern has 0x21 + 5 * 0x11 = 0x76 at
    // offset 0x11, so the 0 is a real difference.
    host.WriteBytes(0x3011, {0x00});
    EXPECT_EQ(FailureText([&] { Write(data, 0x3000); }), "Flash verification failed");
}

TEST_F(WriteDataToFlashTest, BlocksAreCutWhereTheBankAreaHoldingThemEnds) {
    struct Case {
        const char* name;
        std::vector<FlashBank> banks;
        uint32_t address;
        size_t length;
        Steps programs;
    };
    // The bounds of both address ranges are inclusive, so the byte after bank 0 is the first byte
    // of bank 1, 0x10000, and the correction ranges meet at 0x402000.
    const FlashBank bank0{"0", "Flash", 0xFFF87000, 0x00000000, 0x0000FFFF, 0x00400000, 0x00401FFF};
    const FlashBank bank1{"1", "Flash", 0xFFF87100, 0x00010000, 0x0001FFFF, 0x00402000, 0x00403FFF};
    // Banks 7 and 3 reuse the ranges of banks 0 and 1 under other numbers, to show that the cuts
    // follow the addresses and not the numbering.
    FlashBank bank7 = bank0;
    bank7.sNumber = "7";
    FlashBank bank3 = bank1;
    bank3.sNumber = "3";
    const FlashBank bank9{"9", "Flash", 0xFFF87200, 0x00020000, 0x0002FFFF, 0x00404000, 0x00405FFF};
    // A block of 0x20 bytes at 0xFFF0 has 0x10 bytes left in bank 0 and 0x10 in the next. The
    // block of 0x10008 bytes at 0xFFFC takes 4 bytes there, the whole 0x10000 of the middle bank
    // and 4 in the last. The OTP block lies in none of the listed ranges and still goes out in one
    // piece.
    const Case cases[] = {
        {"one bank", {bank0, bank1}, 0x8000, 0x100, {"program 0x00008000 0x00000100"}},
        {"across banks 0 and 1",
         {bank0, bank1},
         0xFFF0,
         0x20,
         {"program 0x0000FFF0 0x00000010", "program 0x00010000 0x00000010"}},
        {"across correction ranges",
         {bank0, bank1},
         0x401FF0,
         0x20,
         {"program 0x00401FF0 0x00000010", "program 0x00402000 0x00000010"}},
        {"first bank numbered higher",
         {bank7, bank1},
         0xFFF0,
         0x20,
         {"program 0x0000FFF0 0x00000010", "program 0x00010000 0x00000010"}},
        {"numbers not consecutive",
         {bank0, bank3, bank9},
         0xFFFC,
         0x10008,
         {"program 0x0000FFFC 0x00000004", "program 0x00010000 0x00010000", "program 0x00020000 0x00000004"}},
        {"OTP area", {bank0, bank1}, 0xF0001FF0, 0x10, {"program 0xF0001FF0 0x00000010"}},
        {"empty block", {bank0, bank1}, 0x8000, 0, {}},
    };
    for (const Case& c : cases) {
        device->m_vBanks = c.banks;
        // Starts a new write cycle, so the case does not build on what was initialised and erased
        // under the previous banks.
        device->NotifyEvent(3);
        const size_t before = recorder.Steps().size();
        const std::vector<unsigned char> data = Pattern(c.length);
        Write(data, c.address);
        Steps programs;
        const Steps steps = recorder.Steps();
        for (size_t i = before; i < steps.size(); ++i) {
            if (steps[i].rfind("program", 0) == 0) {
                programs.push_back(steps[i]);
                // A yield has to follow each piece and not just the last one. The at() call throws
                // if a program step ends the list.
                EXPECT_EQ(steps.at(i + 1), "yield") << c.name;
            }
        }
        EXPECT_EQ(programs, c.programs) << c.name;
        EXPECT_EQ(Flash(c.address, c.length), data) << c.name;
    }
}

// The first and the last byte are looked up first, in that order; a byte between them that no bank holds is
// found by the cut. Nothing is programmed either way.
TEST_F(WriteDataToFlashTest, ByteOutsideEveryBankFailsTheWriteBeforeAnyPiece) {
    struct Case {
        const char* name;
        uint32_t address;
        uint32_t length;
        const char* failure;
    };
    // The first block ends at 0x2FFF0 + 0x1F = 0x3000F, past bank 9, and the message names that
    // last byte. The third has both ends inside a bank, 0xFFF0 and 0x2000F, so the failure comes
    // from the cut at 0x10000.
    const Case cases[] = {
        {"past the last bank", 0x2FFF0, 0x20, "The address 0x3000f does not map to a valid Flash Bank"},
        {"before the first bank", 0x00300000, 0x20,
         "The address 0x300000 does not map to a valid Flash Bank"},
        {"across a gap", 0xFFF0, 0x10020, "The address 0x10000 does not map to a valid Flash Bank"},
    };
    const FlashBank bank9{"9", "Flash", 0xFFF87200, 0x00020000, 0x0002FFFF, 0x00404000, 0x00405FFF};
    // The list on the right copies the first bank before the assignment replaces the vector it
    // comes from.
    device->m_vBanks = {device->m_vBanks.front(), bank9};  // nothing between 0x10000 and 0x1FFFF
    for (const Case& c : cases) {
        device->NotifyEvent(3);
        const size_t before = recorder.Steps().size();
        EXPECT_EQ(FailureText([&] { Write(Pattern(c.length), c.address); }), c.failure) << c.name;
        const Steps steps = recorder.Steps();
        // The lookup comes after the erase, so a write that fails here has already initialised the
        // device and been through the erase step.
        EXPECT_EQ(Steps(steps.begin() + static_cast<std::ptrdiff_t>(before), steps.end()),
                  (Steps{"init", "yield", "erase", "yield"}))
            << c.name;
        EXPECT_EQ(Flash(c.address, c.length), std::vector<unsigned char>(c.length, 0)) << c.name;
    }
}

TEST_F(WriteDataToFlashTest, BlockWrappingPastTheAddressSpaceIsRefusedBeforeAnything) {
    // 0xFFFFFFF0 + 0x20 does not fit in 32 bits. A wrapped end of 0x10 would make the block look
    // as if it ended near address 0.
    EXPECT_EQ(
        FailureText([&] { Write(Pattern(0x20), 0xFFFFFFF0); }),
        "Cannot write 0x00000020 bytes at address 0xFFFFFFF0: the block runs past the end of the address "
        "space");
    // The refusal precedes even the reading of options, as no host call is recorded.
    EXPECT_TRUE(host.Journal().empty());
    // The null data pointer does no harm because the range check comes before any use of the data.
    // Two bytes at 0xFFFFFFFF are the shortest block that wraps from there.
    EXPECT_EQ(
        FailureText([&] { device->WriteDataToFlashInternal(nullptr, 0xFFFFFFFF, 2, 0, false, false); }),
        "Cannot write 0x00000002 bytes at address 0xFFFFFFFF: the block runs past the end of the address "
        "space");
    EXPECT_TRUE(host.Journal().empty());
    // A block that ends on the last address does not wrap; it fails only where no bank holds it.
    EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0xFFFFFFF0); }),
              "The address 0xfffffff0 does not map to a valid Flash Bank");
}

TEST_F(WriteDataToFlashTest, RangeModeWritesOnlyWhatLiesInsideTheRanges) {
    struct Case {
        std::vector<AddressRange> ranges;
        Steps programs;  // of a 0x100-byte write at 0x1080
    };
    // The block covers 0x1080 to 0x117F and range bounds are inclusive, so 0x1000-0x10FF leaves
    // 0x80 bytes and 0x1000-0x1080 leaves one. A range that holds the whole block ends the search,
    // so the fifth case programs once. Otherwise each range is cut on its own, and the bytes
    // 0x1098 to 0x109F of the overlapping pair are programmed twice.
    const Case cases[] = {
        {{{0x1000, 0x10FF}}, {"program 0x00001080 0x00000080"}},
        {{{0x1100, 0x11FF}}, {"program 0x00001100 0x00000080"}},
        {{{0x1000, 0x1080}}, {"program 0x00001080 0x00000001"}},
        {{{0x117F, 0x1200}}, {"program 0x0000117F 0x00000001"}},
        {{{0x1000, 0x2000}, {0x1100, 0x1110}}, {"program 0x00001080 0x00000100"}},
        {{{0x1090, 0x109F}, {0x1170, 0x1200}},
         {"program 0x00001090 0x00000010", "program 0x00001170 0x00000010"}},
        {{{0x1090, 0x109F}, {0x1098, 0x10A7}},
         {"program 0x00001090 0x00000010", "program 0x00001098 0x00000010"}},
        {{{0x3000, 0x3FFF}}, {}},
    };
    const std::vector<unsigned char> data = Pattern(0x100);
    for (const Case& c : cases) {
        // Fills the surroundings as well, 0x80 bytes before the block and 0x180 after it, so bytes
        // written outside the block show.
        host.WriteBytes(0x1000, std::vector<unsigned char>(0x300, 0xEE));
        device->NotifyEvent(3);
        // Sets the ranges directly; while some are held, range mode is on without the option.
        device->m_vRanges = c.ranges;
        const size_t before = recorder.Steps().size();
        Write(data, 0x1080);
        Steps programs;
        const Steps steps = recorder.Steps();
        for (size_t i = before; i < steps.size(); ++i) {
            if (steps[i].rfind("program", 0) == 0) {
                programs.push_back(steps[i]);
            }
        }
        EXPECT_EQ(programs, c.programs) << c.ranges.front().uiLow;
        for (uint32_t address = 0x1000; address < 0x1300; ++address) {
            bool inside = address >= 0x1080 && address < 0x1180;
            bool inRange = false;
            for (const AddressRange& range : c.ranges) {
                inRange = inRange || (range.uiLow <= address && address <= range.uiHigh);
            }
            // The index is formed only for addresses inside the block; below 0x1080 the
            // subtraction would wrap.
            const unsigned char expected = inside && inRange ? data[address - 0x1080] : 0xEE;
            ASSERT_EQ(Flash(address, 1).front(), expected) << "address " << address;
        }
    }
}

// Without a complete range a write in range mode would write nothing and report success.
TEST_F(WriteDataToFlashTest, RangeModeWithoutACompleteRangeFailsBeforeTheDeviceIsInitialised) {
    host.SetOption("FlashRangeToggle", "1");
    // No text at all, a start without an end, and a dash with nothing after it: none of these
    // gives both bounds.
    for (const char* text : {"", "0x1000", "0x1000-,"}) {
        host.SetOption("FlashRangeAddr", text);
        EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0x1000); }),
                  "Range mode is on, but FlashRangeAddr gives no complete address range")
            << text;
    }
    EXPECT_TRUE(recorder.Steps().empty());
    EXPECT_FALSE(device->m_bDeviceInitialized);
    EXPECT_TRUE(device->m_vRanges.empty());
    // Neither a memory write nor a reset has reached the target, so the refusal comes before
    // initialisation.
    EXPECT_EQ(host.CallCount("WriteMemory") + host.CallCount("Reset"), 0u);
    EXPECT_EQ(Flash(0x1000, 0x10), std::vector<unsigned char>(0x10, 0));
}

TEST_F(WriteDataToFlashTest, RangeOptionIsAskedOnlyWhileNoRangesAreHeld) {
    host.SetOption("FlashRangeToggle", "1");
    host.SetOption("FlashRangeAddr", "0x1000-0x1007");
    Write(Pattern(0x10), 0x1000);
    host.SetOption("FlashRangeToggle", "0");
    Write(Pattern(0x10), 0x1008);  // the ranges held keep range mode on
    // The first write keeps 0x1000 to 0x1007, 8 of its 16 bytes. The second begins at 0x1008, just
    // past the range, and adds neither a program step nor a yield.
    EXPECT_EQ(recorder.Steps(),
              (Steps{"init", "yield", "erase", "yield", "program 0x00001000 0x00000008", "yield"}));
    EXPECT_EQ(JournalCount("GetProperty(FlashRangeToggle)"), 1u);
}

TEST_F(WriteDataToFlashTest, NotifyEventEndsTheWriteCycleAndCodeFourKeepsTheErasure) {
    Write(Pattern(0x10), 0x1000);
    device->NotifyEvent(4);
    Write(Pattern(0x10), 0x2000);
    device->NotifyEvent(7);
    Write(Pattern(0x10), 0x3000);
    // After code 4 the device is initialised again but the erase is left out; after code 7 both
    // come back.
    EXPECT_EQ(recorder.Steps(),
              (Steps{"init", "yield", "erase", "yield", "program 0x00001000 0x00000010", "yield",  //
                     "init", "yield", "program 0x00002000 0x00000010", "yield",                    //
                     "init", "yield", "erase", "yield", "program 0x00003000 0x00000010", "yield"}));

    host.SetOption("FlashEraseSelection", kNecessarySectorsOnly);
    // Drops the whole erase done above, so the sector mode starts with nothing marked as erased.
    device->NotifyEvent(7);
    Write(Pattern(0x10), 0x1000);
    device->NotifyEvent(4);
    Write(Pattern(0x10), 0x1100);  // sector 0 stays erased
    device->NotifyEvent(3);
    Write(Pattern(0x10), 0x1200);  // erased again in the new cycle
    // The two loads belong to the writes at 0x1000 and 0x1200. The one at 0x1100 finds its sector
    // still marked after code 4, and the whole erases above load no erase program here.
    EXPECT_EQ(JournalCount("LoadProgram(erasew.alg, FakeLib, /lib/)"), 2u);
}

TEST_F(WriteDataToFlashTest, FailedStepsKeepTheirFlagAsTheyLeftIt) {
    // The reset is part of initialising, so its failure leaves the flag false and the next write
    // tries again.
    host.FailOn("Reset", 1, "no target");
    EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0x1000); }), "no target");
    EXPECT_FALSE(device->m_bDeviceInitialized);
    // This first yield comes after the initialisation, which is done by then and is not repeated
    // by the writes that follow.
    host.FailOn("Yield", 1, "aborted by the user");
    EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0x1000); }), "aborted by the user");
    EXPECT_TRUE(device->m_bDeviceInitialized);
    host.FailOn("BeginProgress", 1, "erase refused");
    EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0x1000); }), "erase refused");
    EXPECT_FALSE(device->m_bFlashErased);
    // Yields are counted over the whole test. The first one failed above and the refused erase
    // reached none, so in this write the second follows the erase and the third the program step.
    // The data is therefore in flash although the write reports a failure.
    host.FailOn("Yield", 3, "aborted after the program");
    EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0x1000); }), "aborted after the program");
    EXPECT_TRUE(device->m_bFlashErased);
    EXPECT_EQ(Flash(0x1000, 0x10), Pattern(0x10));
    host.RemoveProperty("FlashEraseSelection");
    // Makes the next write take the erase step again, which is where the missing option is asked
    // for.
    device->m_bFlashErased = false;
    EXPECT_EQ(FailureText([&] { Write(Pattern(0x10), 0x1000); }), "Unknown property \"FlashEraseSelection\"");
}

TEST_F(WriteDataToFlashTest, TracesTheInternalWrite) {
    std::vector<std::string> lines;
    struct Lines : Logging::FormattingLogger {
        std::vector<std::string>* pLines;
        void Write(int level, const std::string& line) override {
            if (line.rfind("FlashTolvaric::WriteDataToFlashInternal", 0) == 0) {
                pLines->push_back(std::to_string(level) + ": " + line);
            }
        }
    } logger;
    // Has to be set before the logger is installed, because Write uses the pointer on the first
    // matching line.
    logger.pLines = &lines;
    Logging::LoggerFactory::SetInstance(&logger);
    const std::vector<unsigned char> data = Pattern(0x10);
    host.SetOption("FlashProgramVerifyOnly", "1");
    host.WriteBytes(0x1000, data);
    device->WriteDataToFlash(data.data(), 0x1000, 0x10, 0xFFFF);
    // Puts the recorder back before the local logger goes out of scope, so the factory does not
    // keep a pointer to a destroyed object.
    Logging::LoggerFactory::SetInstance(&recorder);
    char entry[96];
    // The data pointer differs from run to run, so the expected line is formatted here. Page
    // 0xFFFF appears as -1, as it is traced signed.
    std::snprintf(entry, sizeof entry,
                  "2: FlashTolvaric::WriteDataToFlashInternal(%p,0x00001000,0x00000010,-1,1)",
                  static_cast<const void*>(data.data()));
    EXPECT_EQ(lines, (std::vector<std::string>{entry, "3: FlashTolvaric::WriteDataToFlashInternal()"}));
}

// A program load of several blocks (unaligned starts and ends, one across the bank boundary, chunks larger
// than the signature threshold) with each verify setting, then checked again with verify-only.
TEST_F(WriteDataToFlashTest, ProgramLoadAcrossBanksWithEveryVerifySettingAndVerifyOnly) {
    device->m_Ram.uiLength = 0xA000 + 0x400;  // 0x400-byte chunks
    struct Block {
        uint32_t address;
        std::vector<unsigned char> bytes;
    };
    // The second block has 0x80F bytes before 0x10000 and runs on to 0x10A03, so it is programmed
    // in two pieces that both have odd lengths or ends.
    const std::vector<Block> image = {
        {0x0103, Pattern(0x9FF, 0x10)},
        {0xF7F1, Pattern(0x1213, 0x33)},
        {0x14000, Pattern(0x302, 0x5A)},
        {0x402003, Pattern(0x35, 0x77)},
    };
    for (const bool bigEndian : {false, true}) {
        for (const char* setting : {"Verify", "Fast Verify", "None"}) {
            host.SetBigEndian(bigEndian);
            // The device holds its own byte order, which has to agree with the host's.
            device->m_bBigEndian = bigEndian;
            host.SetOption("FlashVerifySetting", setting);
            host.SetOption("FlashProgramVerifyOnly", "0");
            device->NotifyEvent(0);
            for (const Block& block : image) {
                // Presets the block and three bytes on either side to 0xFF. Programming must leave
                // those margins alone even where a start or end is not aligned. It also wipes the
                // byte damaged at the end of the previous round.
                host.WriteBytes(block.address - 3, std::vector<unsigned char>(block.bytes.size() + 6, 0xFF));
            }
            for (const Block& block : image) {
                Write(block.bytes, block.address);
            }
            for (const Block& block : image) {
                EXPECT_EQ(Flash(block.address, block.bytes.size()), block.bytes)
                    << setting << " " << block.address;
                EXPECT_EQ(Flash(block.address - 3, 3), std::vector<unsigned char>(3, 0xFF)) << setting;
                EXPECT_EQ(Flash(block.address + block.bytes.size(), 3), std::vector<unsigned char>(3, 0xFF))
                    << setting;
            }
            host.SetOption("FlashProgramVerifyOnly", "1");
            // A new cycle for the second pass, which finds the image in flash and must accept it
            // unchanged.
            device->NotifyEvent(0);
            for (const Block& block : image) {
                EXPECT_NO_THROW(Write(block.bytes, block.address)) << setting << " " << block.address;
            }
            // This byte lies at offset 0x813 of the second block, in the piece after the bank
            // boundary. The pattern has 0x9A there, so the 0 is a real difference.
            host.WriteBytes(0x10004, {0x00});
            const std::string failure = FailureText([&] { Write(image[1].bytes, image[1].address); });
            // With the setting "None" nothing is compared, so the damaged byte goes unnoticed and
            // the failure text stays empty.
            EXPECT_EQ(failure, std::string(setting) == "None" ? "" : "Flash verification failed")
                << setting << (bigEndian ? " big-endian" : "");
        }
    }
}

}  // namespace
