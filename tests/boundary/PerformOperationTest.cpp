/*
 * Runs PerformOperation by name against a scripted host and judges it largely by the journal, the
 * ordered texts of the host calls. Erase and BlankCheck work inside a frame: message, saving the
 * program counter, initialisation, the work, restoring the program counter, success message, final
 * reset. The init operations go without that frame, and the profiling operations check their
 * options first. Later tests replay an erase with a failure at each host call in turn, and the
 * last group uses the shipped configuration tree and compares the parameters given to the
 * algorithms.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeAlgorithms.h"
#include "WorkingAlgorithms.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using Journal = std::vector<std::string>;

namespace {

constexpr uint64_t kSavedPc = 0x00001234;
constexpr const char* kNoBaseline = "No previous profiling results exist to compare to";

class PerformOperationTest : public FakeFlashFixture {
  protected:
    PerformOperationTest() {
        host.SetRegister(kProgramCounterId, kSavedPc);
        host.SetOption("FlashBank0Sector1", "1");
        host.SetOption("FlashBank1Sector0", "1");
        host.SetOption("FlashAutoECCSetting", "0");
        // Both ends belong to the range, so it starts at 0x10000 and is 0x1FFFF - 0x10000 + 1 =
        // 0x10000 bytes long.
        host.SetOption("FlashRangeAddr", "0x10000-0x1FFFF");
    }
    // Compares whole entries, so the arguments have to match as well as the name of the call.
    bool Called(const std::string& entry) const {
        const Journal& journal = host.Journal();
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    // Position of the first journal entry that starts with `prefix`.
    size_t Position(const std::string& prefix) const {
        const Journal& journal = host.Journal();
        for (size_t i = 0; i < journal.size(); ++i) {
            if (journal[i].compare(0, prefix.size(), prefix) == 0) {
                return i;
            }
        }
        // A missing call is reported here, and the journal's size, which is greater than any valid
        // index, is returned so that the caller's comparison can go on.
        ADD_FAILURE() << "no call " << prefix;
        return journal.size();
    }
    // Default records are enough, because the tests look only at whether the baseline is kept or
    // dropped.
    std::vector<ProfileRecord> Baseline() const { return std::vector<ProfileRecord>(2, ProfileRecord{}); }
};

// "blankw.alg" that checks the target memory: the first word of its range that is not 0xFFFFFFFF fails the
// check, with its address and value in the result block.
test_support::ScriptedProgram CheckingBlankAlgorithm() {
    test_support::ScriptedProgram program = test_support::FakeAlgorithm();
    program.onRun = [](test_support::ScriptedHost& h) -> const char* {
        // The device puts the start and the length 4 and 8 bytes after the status word, before it
        // runs the algorithm.
        const uint32_t start = h.ReadWord(test_support::kFakeStatus + 4);
        const uint32_t length = h.ReadWord(test_support::kFakeStatus + 8);
        uint32_t status = 1;
        // The status is part of the condition, so the loop ends at the first mismatch and the
        // result block keeps that address. With start 0x8000 and a programmed word at 0x8010 it
        // stops at offset 0x10. A length of zero leaves the status at 1, which counts as blank.
        for (uint32_t offset = 0; offset < length && status == 1; offset += 4) {
            const uint32_t word = h.ReadWord(start + offset);
            if (word != 0xFFFFFFFF) {
                // The result block holds the address, the value found and the value expected, in
                // this order; the device builds its error text from them.
                h.WriteWord(test_support::kFakeResult, start + offset);
                h.WriteWord(test_support::kFakeResult + 4, word);
                h.WriteWord(test_support::kFakeResult + 8, 0xFFFFFFFF);
                status = 0;
            }
        }
        h.WriteWord(test_support::kFakeStatus, status);
        // Null says that the run itself went through. A failed check is told only by the status
        // word, 0 for failure and 1 for success.
        return nullptr;
    };
    return program;
}

TEST_F(PerformOperationTest, EraseIsFramedByMessagesProgramCounterAndReset) {
    device->PerformOperation("Erase");
    const Journal& journal = host.Journal();
    EXPECT_EQ(journal.front(), "DisplayMessage(Erasing Flash memory...)");
    EXPECT_EQ(journal.at(1), "GetRegisterId(PC)");
    // 527 is the id that the host gave for the name PC in the call before; the restoring write at
    // the end uses it again.
    EXPECT_EQ(journal.at(2), "ReadRegister(527)");
    EXPECT_EQ(journal.at(3), "Reset(0)");  // the initialisation
    // The clock algorithm belongs to the initialisation, so the device asks for range mode only
    // after that is done and opens the progress display last.
    EXPECT_LT(Position("LoadProgram(wr_pll.alg"), Position("GetProperty(FlashRangeToggle)"));
    EXPECT_LT(Position("GetProperty(FlashRangeToggle)"), Position("BeginProgress(Erasing Flash)"));
    // One update for each of the two ticked sectors.
    EXPECT_EQ(host.Calls("UpdateProgress").size(), 2u);
    // The order matters: the progress display is closed before the program counter is written
    // back, and success is announced only after that write. The reset comes last.
    EXPECT_EQ(Journal(journal.end() - 4, journal.end()),
              (Journal{"EndProgress()", "WriteRegister(527, 0x00001234)",
                       "DisplayMessage(Operation completed successfully.)", "Reset(1)"}));
    EXPECT_EQ(host.Register(kProgramCounterId), kSavedPc);
}

TEST_F(PerformOperationTest, BlankCheckInRangeModeUsesTheRangesAndForgetsThem) {
    host.SetOption("FlashRangeToggle", "1");
    device->PerformOperation("BlankCheck");
    EXPECT_EQ(host.Journal().front(), "DisplayMessage(Executing Blank Check...)");
    EXPECT_TRUE(Called("WriteMemory(0x08001004, 1, 0, 4: 0x00010000)"));  // the range's start ...
    EXPECT_TRUE(Called("WriteMemory(0x08001008, 1, 0, 4: 0x00010000)"));  // ... and length
    // One range inside one bank takes a single run of the check, after the clock algorithm of the
    // initialisation.
    EXPECT_EQ(host.Calls("LoadProgram"), (Journal{"LoadProgram(wr_pll.alg, FakeLib, /lib/)",
                                                  "LoadProgram(blankw.alg, FakeLib, /lib/)"}));
    // Ranges left behind would still be in force for a later operation or write.
    EXPECT_TRUE(device->m_vRanges.empty());
    EXPECT_EQ(host.Journal().back(), "Reset(1)");
}

TEST_F(PerformOperationTest, FailedEraseRestoresTheProgramCounterWithoutMessageOrReset) {
    // A status of 0 makes the first erase run report failure, so the second ticked sector is not
    // reached.
    host.AddProgram("erasew.alg", test_support::FakeAlgorithmLeaving(0));
    host.FailOn("WriteRegister", 2, "cannot write PC");  // the restoring write: its error is dropped
    EXPECT_EQ(FailureText([&] { device->PerformOperation("Erase"); }),
              "Algorithm indicated it failed to erase bank 0, sector 1");
    // The host journals a call that it refuses, so the restoring write is the last entry although
    // it failed. The erase error is the one that reaches the caller, not the error of the write.
    EXPECT_EQ(host.Journal().back(), "WriteRegister(527, 0x00001234)");
    EXPECT_EQ(host.Register(kProgramCounterId), kSavedPc);
    EXPECT_FALSE(Called("DisplayMessage(Operation completed successfully.)"));
    EXPECT_EQ(host.resetModes, (std::vector<std::string>{"0"}));
}

// A range text without a complete range is refused before anything is erased or checked; the frame restores
// the program counter and neither reports success nor resets.
TEST_F(PerformOperationTest, RangeOperationWithoutACompleteRangeFailsAndRestoresTheProgramCounter) {
    host.SetOption("FlashRangeToggle", "1");
    // A start without an end does not make a range.
    host.SetOption("FlashRangeAddr", "0x10000");
    for (const auto& [operation, algorithm] :
         {std::pair{"Erase", "erasew.alg"}, std::pair{"BlankCheck", "blankw.alg"}}) {
        // Cleared for each operation, so that entries of the first one cannot decide the checks of
        // the second.
        host.ClearJournal();
        host.resetModes.clear();
        EXPECT_EQ(FailureText([&] { device->PerformOperation(operation); }),
                  "Range mode is on, but FlashRangeAddr gives no complete address range")
            << operation;
        EXPECT_FALSE(Called(std::string("LoadProgram(") + algorithm + ", FakeLib, /lib/)")) << operation;
        EXPECT_FALSE(Called("BeginProgress(Erasing Flash)")) << operation;
        EXPECT_EQ(host.Journal().back(), "WriteRegister(527, 0x00001234)") << operation;
        EXPECT_EQ(host.Register(kProgramCounterId), kSavedPc) << operation;
        EXPECT_EQ(host.resetModes, (std::vector<std::string>{"0"})) << operation;  // the initialisation only
        EXPECT_TRUE(device->m_vRanges.empty()) << operation;
    }
}

// A failed range operation keeps no ranges: a later write goes by the range option again and programs what it
// is given, and a later range operation reads the range text that holds then.
TEST_F(PerformOperationTest, FailedRangeOperationLeavesNoRangesInForce) {
    // These algorithms act on the host's memory, which lets the test read back what a write has
    // programmed.
    test_support::InstallWorkingAlgorithms(host);
    host.SetOption("FlashVerifySetting", "Verify");
    host.SetOption("FlashBlankCheckToggle", "0");
    device->m_bBigEndian = false;
    // Memory that nobody has written reads as 0xFF, so the second range, 0x10000-0x1FFFF, passes
    // the blank check.
    host.SetFillByte(0xFF);  // erased flash
    host.AddProgram("blankw.alg", CheckingBlankAlgorithm());
    host.WriteWord(0x8010, 0x12345678);  // a programmed word in the first range
    const std::pair<const char*, const char*> cases[] = {
        {"Erase", "Algorithm indicated it failed to erase bank 0, sector 1"},
        {"BlankCheck",
         "Error during Blank Check @ address 0x00008010; expected 0xFFFFFFFF, actual 0x12345678"},
    };
    const std::vector<unsigned char> data(0x100, 0x5A);
    for (const auto& [operation, failure] : cases) {
        SCOPED_TRACE(operation);
        // Event 3 drops the erase state that the previous case left behind, so both cases start
        // alike.
        device->NotifyEvent(3);
        // The previous case programmed this area, so it is set back to the erased value.
        host.WriteBytes(0x9000, std::vector<unsigned char>(0x100, 0xFF));
        // Makes the range erase fail. The blank check fails on the word at 0x8010 instead.
        host.AddProgram("erasew.alg", test_support::FakeAlgorithmLeaving(0));
        host.SetOption("FlashRangeToggle", "1");
        host.SetOption("FlashRangeAddr", "0x8000-0x80FF");
        EXPECT_EQ(FailureText([&] { device->PerformOperation(operation); }), failure);
        EXPECT_TRUE(device->m_vRanges.empty());

        // From here on erasing succeeds, for the write as well as for the second range operation.
        host.AddProgram("erasew.alg", test_support::FakeAlgorithm());
        host.SetOption("FlashRangeToggle", "0");
        // 0x9000 lies outside 0x8000-0x80FF. If the failed operation had left its range in force,
        // this data would not be programmed and the comparison would fail.
        device->WriteDataToFlash(data.data(), 0x9000, 0x100, 0);
        EXPECT_EQ(host.ReadBytes(0x9000, 0x100), data);

        host.SetOption("FlashRangeToggle", "1");
        host.SetOption("FlashRangeAddr", "0x10000-0x1FFFF");
        host.ClearJournal();
        // An empty text means that nothing was raised.
        EXPECT_EQ(FailureText([&] { device->PerformOperation(operation); }), "");
        EXPECT_TRUE(Called("WriteMemory(0x08001004, 1, 0, 4: 0x00010000)"));  // from the new range
        // 0x00008000 is the start of the earlier range; seeing it here would mean that old ranges
        // were used again.
        EXPECT_FALSE(Called("WriteMemory(0x08001004, 1, 0, 4: 0x00008000)"));
    }
}

// The same write fails as in the failed erase above, but here no earlier error exists, so this one
// is raised and the success message is not shown.
TEST_F(PerformOperationTest, RestoringTheProgramCounterOnSuccessRaisesItsError) {
    host.FailOn("WriteRegister", 2, "cannot write PC");  // the first write is the erase's PC reset
    EXPECT_EQ(FailureText([&] { device->PerformOperation("Erase"); }), "cannot write PC");
    EXPECT_FALSE(Called("DisplayMessage(Operation completed successfully.)"));
    // Two writes and no third: the restoring write is not tried again after its error.
    EXPECT_EQ(host.Calls("WriteRegister").size(), 2u);
}

// Runs the initialisation alone: reset mode 0 is requested, and neither a message nor the saving
// of the program counter surrounds it.
TEST_F(PerformOperationTest, InitOnlyInitializes) {
    device->PerformOperation("init");
    EXPECT_EQ(host.resetModes, (std::vector<std::string>{"0"}));
    EXPECT_TRUE(host.Calls("DisplayMessage").empty());
    EXPECT_TRUE(host.Calls("GetRegisterId").empty());
    EXPECT_EQ(host.Register(kProgramCounterId), test_support::kFakeExit);  // left where wr_pll.alg stopped
}

TEST_F(PerformOperationTest, InitAndEraseErasesTheSelectionEvenInRangeMode) {
    host.SetOption("FlashRangeToggle", "1");
    // A range set beforehand shows that this operation neither uses nor clears the list, while
    // Erase and BlankCheck leave it empty.
    device->m_vRanges = {AddressRange{0x0, 0xFF}};
    device->PerformOperation("initanderase");
    EXPECT_FALSE(Called("GetProperty(FlashRangeToggle)"));
    // The two ticked sectors are erased, not the range.
    EXPECT_EQ(host.Calls("UpdateProgress"), (Journal{"UpdateProgress(25, Erasing Bank 0, Sector 1)",
                                                     "UpdateProgress(75, Erasing Bank 1, Sector 0)"}));
    EXPECT_EQ(device->m_vRanges.size(), 1u);
    EXPECT_EQ(host.resetModes, (std::vector<std::string>{"0"}));
    EXPECT_TRUE(host.Calls("DisplayMessage").empty());
}

// Names are compared exactly, including case and trailing spaces: "init" is known, "Init" is not.
// The journal is shared by the whole loop, so its being empty at the end covers all six names.
TEST_F(PerformOperationTest, UnknownNamesAreRefusedBeforeAnyHostCall) {
    for (const char* name : {"erase", "Erase ", "", "blankcheck", "Init", "profile"}) {
        EXPECT_EQ(FailureText([&] { device->PerformOperation(name); }),
                  "Flash Programmer: Unsupported Operation Code.")
            << "'" << name << "'";
    }
    EXPECT_TRUE(host.Journal().empty());
}

TEST_F(PerformOperationTest, ProfilingOptionsAreCheckedInOrder) {
    struct Case {
        const char* autoEcc;  // null: absent
        const char* rangeToggle;
        const char* eraseSelection;
        const char* failure;
    };
    // The first row breaks all three rules, the second the last two and the third only the last,
    // so the reported text reveals the order: automatic ECC, range mode, erase selection. The
    // remaining rows remove one property each. In the fourth, the missing ECC option is reported
    // although range mode is also on.
    const Case cases[] = {
        {"1", "1", kNecessarySectorsOnly,
         "Auto ECC Generation cannot be enabled when doing a flash profiling"},
        {"0", "1", kNecessarySectorsOnly,
         "Cannot perform flash profiling on a range.  Specific flash sectors must be selected"},
        {"0", "0", kNecessarySectorsOnly,
         "Cannot perform flash profiling on necessary sectors only.  Specific flash sectors must be "
         "selected"},
        {nullptr, "1", "Selected Sectors", "Unknown property \"FlashAutoECCSetting\""},
        {"0", nullptr, "Selected Sectors", "Unknown property \"FlashRangeToggle\""},
        {"0", "0", nullptr, "Unknown property \"FlashEraseSelection\""},
    };
    for (const char* operation : {"Profile", "ProfileAndCompare"}) {
        for (const Case& c : cases) {
            for (const auto& [name, value] :
                 {std::pair{"FlashAutoECCSetting", c.autoEcc}, std::pair{"FlashRangeToggle", c.rangeToggle},
                  std::pair{"FlashEraseSelection", c.eraseSelection}}) {
                // A null value removes the property, which also undoes what an earlier row has
                // set.
                value != nullptr ? host.SetOption(name, value) : host.RemoveProperty(name);
            }
            device->m_vProfileResults = Baseline();
            host.ClearJournal();
            EXPECT_EQ(FailureText([&] { device->PerformOperation(operation); }), c.failure)
                << operation << ": " << c.failure;
            // Equal counts mean that the device made no host call other than reading properties
            // before it refused.
            EXPECT_EQ(host.Calls("GetProperty").size(), host.Journal().size())
                << operation << ": " << c.failure;
            EXPECT_EQ(device->m_vProfileResults.size(), 2u) << "the baseline stays when the options refuse";
        }
    }
}

TEST_F(PerformOperationTest, CompareNeedsABaselineAndConsumesItEvenWhenTheRunFails) {
    // The options are valid here, so the missing baseline is what stops the operation.
    EXPECT_EQ(FailureText([&] { device->PerformOperation("ProfileAndCompare"); }), kNoBaseline);
    EXPECT_EQ(host.Journal().size(), 3u);  // only the option checks

    device->m_vProfileResults = Baseline();
    // Calls are counted from zero. With 3 entries so far, the option checks are calls 3, 4 and 5,
    // and 3 + 3 = 6 is the first call after them.
    host.FailCallAt(host.Journal().size() + 3);  // the profiling run's first host call
    EXPECT_NE(FailureText([&] { device->PerformOperation("ProfileAndCompare"); }), "");
    // The baseline is taken out before the run, so a failed comparison cannot be repeated against
    // it; the next attempt is refused.
    EXPECT_TRUE(device->m_vProfileResults.empty());
    EXPECT_EQ(FailureText([&] { device->PerformOperation("ProfileAndCompare"); }), kNoBaseline);
    EXPECT_TRUE(host.resetModes.empty());
}

TEST_F(PerformOperationTest, FailedProfileKeepsThePreviousResults) {
    device->m_vProfileResults = Baseline();
    // The option checks take the next three calls and succeed, so the failure hits the profiling
    // run itself.
    host.FailCallAt(host.Journal().size() + 3);
    EXPECT_NE(FailureText([&] { device->PerformOperation("Profile"); }), "");
    // Profile replaces the stored results only when its run succeeds, unlike the comparison, which
    // uses them up.
    EXPECT_EQ(device->m_vProfileResults.size(), 2u);
    EXPECT_TRUE(host.resetModes.empty());
}

// A failure at every host call of one "Erase" of two sectors: whatever fails, the breakpoint is gone, the
// progress indication is closed, the program counter holds its value from before the operation and the final
// reset happens only after success.
TEST(PerformOperationFaultTest, EveryFailingHostCallOfAnEraseLeavesTheTargetClean) {
    // The device lives only inside this function while the host belongs to the caller, so the
    // checks see the target as it is after the device is gone.
    const auto run = [](std::optional<size_t> failingCall, test_support::ScriptedHost& host) {
        FlashTolvaric device(&host, "TestTarget", "XR4ISA", "reserved");
        test_support::InstallFakeAlgorithms(host);
        test_support::ConfigureSmallFlash(device);
        test_support::SetQuietFlashOptions(host);
        host.SetOption(std::string("FlashBank0Sector0"), "1");
        host.SetOption(std::string("FlashBank1Sector0"), "1");
        host.SetRegister(kProgramCounterId, kSavedPc);
        // Armed after the set-up, so that it applies to the operation's calls. No value means a
        // run without an injected failure.
        if (failingCall) {
            host.FailCallAt(*failingCall);
        }
        return FailureText([&] { device.PerformOperation("Erase"); });
    };
    // The run without failures supplies the list of calls; each index in it is then failed once on
    // a fresh host.
    test_support::ScriptedHost clean;
    ASSERT_EQ(run(std::nullopt, clean), "");
    const Journal& calls = clean.Journal();
    ASSERT_EQ(clean.Calls("Run").size(), 3u);  // wr_pll.alg and two sectors

    for (size_t i = 0; i < calls.size(); ++i) {
        test_support::ScriptedHost host;
        const std::string failure = run(i, host);
        const std::string call = "call " + std::to_string(i) + " " + calls[i];
        // A failed property read may surface with another text, or with none, so it is exempt from
        // the text check. The state checks below still apply to it.
        const bool propertyRead = calls[i].rfind("GetProperty(", 0) == 0;
        if (!propertyRead) {
            EXPECT_EQ(failure, "injected failure") << call;
        }
        EXPECT_TRUE(host.Breakpoints().empty()) << call;
        EXPECT_EQ(host.OpenProgress(), 0) << call;
        EXPECT_EQ(host.Register(kProgramCounterId), kSavedPc) << call;
        const auto finalResets = std::count(host.resetModes.begin(), host.resetModes.end(), "1");
        // The final reset uses mode 1 and is expected once after success and not at all after a
        // failure. The reset of the initialisation uses mode 0 and is not counted.
        EXPECT_EQ(finalResets, failure.empty() ? 1 : 0) << call;
    }
}

// --- The stand-alone operations with the shipped configuration tree ---------------------------------------

using RunList = std::vector<std::pair<std::string, std::vector<uint32_t>>>;

class ShippedTreeOperationTest : public test_support::DeviceFixture {
  protected:
    ShippedTreeOperationTest() : DeviceFixture("TV57 board", "XR4ISA") {
        // The directory and the two words have to be set before FlashAvailable, which loads the
        // device's description.
        host.SetInstallDirectory(TOLVARIC_SHIPPED_TREE);
        host.WriteWord(0xFFFFFFF0, 0x802AAD05);
        host.WriteWord(0xFFFFE1F0, 0x01);  // TV5701, 160 MHz
        test_support::SetQuietFlashOptions(host);
        test_support::InstallFakeAlgorithms(host);
        host.SetOption(std::string("FlashBank0Sector3"), "1");
        host.SetOption(std::string("FlashBank7Sector15"), "1");
        EXPECT_TRUE(device->FlashAvailable());
        // Drops the calls made by the availability query, so that the tests see the operation's
        // own calls only.
        host.ClearJournal();
    }
    // The parameter words after the status word of every run that has a parameter block, by algorithm file.
    RunList Runs() const {
        RunList runs;
        std::string file;
        for (const std::string& entry : host.Journal()) {
            if (entry.rfind("LoadProgram(", 0) == 0) {
                // "LoadProgram(" is 12 characters long, and the file name runs from there to the
                // first comma. It stays current until the next load.
                file = entry.substr(12, entry.find(',') - 12);
            } else if (entry == "GetSymbolValue(_pstatus)") {
                // The lookup of _pstatus opens a new run. An algorithm that is loaded without this
                // lookup adds no entry.
                runs.emplace_back(file, std::vector<uint32_t>{});
            } else if (entry.rfind("WriteMemory(", 0) == 0 &&
                       entry.find(", 1, 0, 4: ") != std::string::npos) {
                // "WriteMemory(" also has 12 characters, and an address such as 0x08001004 has 10.
                const uint64_t address = std::stoull(entry.substr(12, 10), nullptr, 16);
                // The status word itself is left out. Offsets 4 to 0x20 give room for eight words,
                // as many as erasew.alg receives.
                if (address > test_support::kFakeStatus && address <= test_support::kFakeStatus + 0x20) {
                    // Relies on the lookup of _pstatus coming before the parameter writes, since
                    // back() needs a run in the list. The value is the text after the last space.
                    runs.back().second.push_back(
                        static_cast<uint32_t>(std::stoul(entry.substr(entry.rfind(' ') + 1), nullptr, 16)));
                }
            }
        }
        return runs;
    }
};

const std::pair<std::string, std::vector<uint32_t>> kShippedPllRun = {
    "wr_pll.alg", {2, 0xFFFFFF70, 0x21001300, 0xFFBFFFFF, 0xFFFFFF74, 0x3FC0703D, 0xFFFFFFFF}};

TEST_F(ShippedTreeOperationTest, InitAppliesTheDeviceDescription) {
    device->PerformOperation("init");
    EXPECT_EQ(host.resetModes, (std::vector<std::string>{"0"}));
    size_t registerWrites = 0;
    for (const std::string& entry : host.Calls("WriteMemory")) {
        // The search result counts as 0 or 1. Register writes of the initialisation have 1 as
        // their third argument, while parameter writes have 0, so the two do not mix.
        registerWrites += entry.find(", 1, 1, 4: ") != std::string::npos;
    }
    EXPECT_EQ(registerWrites, device->m_vInitRegisters.size());
    // InitRuncode.alg is loaded first but is missing from the runs compared next, because no
    // _pstatus lookup belongs to it.
    EXPECT_EQ(host.Calls("LoadProgram").front(),
              "LoadProgram(InitRuncode.alg, TV57FlashR4LE, " + device->m_sLibraryDirectory + ")");
    EXPECT_EQ(Runs(), (RunList{kShippedPllRun}));
}

TEST_F(ShippedTreeOperationTest, EraseAndInitAndEraseEraseTheTickedSectors) {
    // The first two words are a sector's start and length, the fourth is the bank and the seventh
    // the sector. Bank 7, sector 15 ends at 0xF023C000 + 0x4000 = 0xF0240000, the end of its bank.
    const RunList expected = {
        kShippedPllRun,
        {"erasew.alg", {0x18000, 0x8000, 0xFFF87000, 0, 80, 0, 3, 0x80}},
        {"erasew.alg", {0xF023C000, 0x4000, 0xFFF87000, 7, 80, 0, 15, 0x80}},
    };
    for (const char* operation : {"Erase", "initanderase"}) {
        // Each operation initialises the target again, so the clock run leads the list both times.
        host.ClearJournal();
        device->PerformOperation(operation);
        EXPECT_EQ(Runs(), expected) << operation;
        EXPECT_EQ(host.Calls("UpdateProgress"), (Journal{"UpdateProgress(6, Erasing Bank 0, Sector 3)",
                                                         "UpdateProgress(95, Erasing Bank 7, Sector 15)"}))
            << operation;
    }
}

TEST_F(ShippedTreeOperationTest, BlankCheckCoversWholeBanksOrRangesCutAtBankEnds) {
    device->PerformOperation("BlankCheck");
    RunList runs = Runs();
    // The first run is the clock algorithm and is skipped. The check takes whole banks: bank 1 is
    // there although the fixture ticks none of its sectors.
    EXPECT_EQ(RunList(runs.begin() + 1, runs.end()),
              (RunList{
                  {"blankw.alg", {0x00000000, 0x180000, 0xFFF87000, 0, 80}},
                  {"blankw.alg", {0x00180000, 0x180000, 0xFFF87000, 1, 80}},
                  {"blankw.alg", {0xF0200000, 0x40000, 0xFFF87000, 7, 80}},
              }));

    host.SetOption(std::string("FlashRangeToggle"), "1");
    host.SetOption(std::string("FlashRangeAddr"), "0x170000-0x18FFFF");
    host.ClearJournal();
    device->PerformOperation("BlankCheck");
    runs = Runs();
    // The range is 0x20000 bytes long and crosses the end of bank 0 at 0x180000, so it is cut into
    // 0x10000 bytes for each bank.
    EXPECT_EQ(RunList(runs.begin() + 1, runs.end()),
              (RunList{
                  {"blankw.alg", {0x170000, 0x10000, 0xFFF87000, 0, 80}},
                  {"blankw.alg", {0x180000, 0x10000, 0xFFF87000, 1, 80}},
              }));
    EXPECT_TRUE(device->m_vRanges.empty());
}

}  // namespace
