/*
 * Drives a complete profiling run against a scripted host and checks the order of its host calls,
 * the sector masks, the time-out and the cleanup after failures. Profile saves the PC, raises the
 * time-out, runs StartDevice.alg once, then loads ProfDevice.alg and runs it once for each
 * selected sector with that sector's bit in its bank's mask. The results are fetched in a single
 * read before the time-out and the PC are restored. The host keeps a journal of calls, on which
 * many expectations are made; failures are injected by call name and number, or by position in the
 * journal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "ProfilingFixture.h"

using profiling_test::kBank0Mask;
using profiling_test::kBank1Mask;
using profiling_test::kBank7Mask;
using profiling_test::kRecords;
using profiling_test::kSavedPc;
using profiling_test::PositionOf;
using profiling_test::ProfilingFixture;
using test_support::FailureText;
using Journal = std::vector<std::string>;

namespace {

class ProfileTest : public ProfilingFixture {
  protected:
    // The mask writes of the sector runs, after the three that clear the masks.
    Journal MaskWritesAfterClearing() const {
        Journal writes;
        // Looping over the calls on the outside keeps the writes in the order they were made,
        // whichever mask they went to.
        for (const std::string& entry : host.Calls("WriteMemory")) {
            for (uint64_t mask : {kBank0Mask, kBank1Mask, kBank7Mask}) {
                // rfind with start 0 can only match at the beginning, so this is a prefix test;
                // the address is padded to eight digits like the journal's.
                if (entry.rfind("WriteMemory(" + Hex(mask), 0) == 0) {
                    writes.push_back(entry);
                }
            }
        }
        // Needs at least three mask writes in the journal, which holds once a run has cleared the
        // three masks.
        writes.erase(writes.begin(), writes.begin() + 3);
        return writes;
    }

    static std::string Hex(uint64_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
        return text;
    }
};

TEST_F(ProfileTest, OneSectorRunFollowsTheProfilingSequence) {
    Select({{1, 3}});
    const std::vector<ProfileRecord> results = device->Profile(false);
    EXPECT_EQ(results.size(), kRecords);
    // The calls nest: the PC read first is written back near the end, and the time-out goes from
    // 20 to 600 and back inside that. Sector 3 sets mask bit 3, hence 0x00000008. Its record is
    // number 19 (16 + 3), so the read starts 19 * 44 = 836 (0x344) bytes into the table and takes
    // 22 units of two bytes. After the sector run the PC returns to the program's entry,
    // 0x08000400, ready for a further sector.
    EXPECT_EQ(JournalWithoutSectorQueries(), (Journal{
                                                 "GetRegisterId(PC)",
                                                 "ReadRegister(527)",
                                                 "GetProperty(FlashVerboseMode)",
                                                 "Reset(1)",
                                                 "GetProperty(FlashTimeoutValue)",
                                                 "SetProperty(FlashTimeoutValue, 600)",
                                                 "GetProperty(FlashProfilePLL1)",
                                                 "GetProperty(FlashProfilePLL2)",
                                                 "GetProperty(FlashProfileHCLK)",
                                                 "GetProperty(FlashProfileRWAIT)",
                                                 "GetProperty(FlashProfileEWAIT)",
                                                 "LoadProgram(StartDevice.alg, FakeLib, /lib/)",
                                                 "GetSymbolValue(_u32PllCtrl1)",
                                                 "WriteMemory(0x08002000, 1, 1, 4: 0x12345678)",
                                                 "GetSymbolValue(_u32PllCtrl2)",
                                                 "WriteMemory(0x08002004, 1, 1, 4: 0x00009ABC)",
                                                 "GetSymbolValue(_u16Hclk)",
                                                 "WriteMemory(0x08002008, 1, 1, 2: 0x0050)",
                                                 "GetSymbolValue(_pexit)",
                                                 "SetBreakpoint(0x08000100)",
                                                 "Run()",
                                                 "RemoveBreakpoint(0x08000100)",
                                                 "LoadProgram(ProfDevice.alg, FakeLib, /lib/)",
                                                 "ReadRegister(527)",
                                                 "GetSymbolValue(pexit)",
                                                 "SetBreakpoint(0x08000500)",
                                                 "GetSymbolValue(_u8Rwait)",
                                                 "WriteMemory(0x08003000, 1, 1, 1: 0x03)",
                                                 "GetSymbolValue(_u8Ewait)",
                                                 "WriteMemory(0x08003001, 1, 1, 1: 0x01)",
                                                 "GetSymbolValue(_u16Hclk)",
                                                 "WriteMemory(0x08003002, 1, 1, 2: 0x0050)",
                                                 "BeginProgress(Profiling sectors...)",
                                                 "GetSymbolValue(_u32Bank0SelectedSectors)",
                                                 "WriteMemory(0x08003004, 1, 1, 4: 0x00000000)",
                                                 "GetSymbolValue(_u32Bank1SelectedSectors)",
                                                 "WriteMemory(0x08003008, 1, 1, 4: 0x00000000)",
                                                 "GetSymbolValue(_u64Bank7SelectedSectors)",
                                                 "WriteMemory(0x08003010, 1, 1, 8: 0x0000000000000000)",
                                                 "UpdateProgress(0, bank 1, sector 3)",
                                                 "GetSymbolValue(_u32Bank1SelectedSectors)",
                                                 "WriteMemory(0x08003008, 1, 1, 4: 0x00000008)",
                                                 "Run()",
                                                 "WriteRegister(527, 0x08000400)",
                                                 "RemoveBreakpoint(0x08000500)",
                                                 "EndProgress()",
                                                 "GetSymbolValue(_oVBL_ValidationData)",
                                                 "ReadMemory(0x08010344, 22, 0, 2)",
                                                 "GetProperty(FlashProfileOutput)",
                                                 "SetProperty(FlashTimeoutValue, 20)",
                                                 "WriteRegister(527, 0x12345678)",
                                                 "DisplayMessage(Finished Performing Profiling.)",
                                             }));
}

TEST_F(ProfileTest, MasksAreWrittenOnlyWhenTheyChange) {
    Select({{0, 2}, {0, 5}, {7, 3}});
    device->Profile(false);
    // Bits 2 and 5 give 0x04 and 0x20: a new sector of the same bank replaces the old bit rather
    // than adding to it. On the move to bank 7 the mask of bank 0 is cleared first, so one sector
    // is selected at a time. The bank 1 mask is already zero and is not written again.
    EXPECT_EQ(MaskWritesAfterClearing(), (Journal{
                                             "WriteMemory(0x08003004, 1, 1, 4: 0x00000004)",
                                             "WriteMemory(0x08003004, 1, 1, 4: 0x00000020)",
                                             "WriteMemory(0x08003004, 1, 1, 4: 0x00000000)",
                                             "WriteMemory(0x08003010, 1, 1, 8: 0x0000000000000008)",
                                         }));
}

// The data flash mask is 64 bits wide: each of the sectors 32 to 63 has a bit of its own, so the run measures
// the sector that was selected.
TEST_F(ProfileTest, DataFlashSectorsAboveThirtyOneAreMeasuredByTheirOwnMaskBit) {
    // "ProfDevice.alg" that measures the data flash sectors its mask selects; each record names its sector.
    test_support::ScriptedProgram program = profiling_test::ProfDeviceProgram();
    // Plays the target's part at each run of the program: it reads the mask the device wrote and
    // stores a record for each bit that is set. Returning null lets the run succeed.
    program.onRun = [this](test_support::ScriptedHost& h) -> const char* {
        // The mask lies in memory as two words, low half first. The high word is widened before
        // the shift, because shifting a 32-bit value by 32 is undefined.
        const uint64_t mask = h.ReadWord(kBank7Mask) | uint64_t{h.ReadWord(kBank7Mask + 4)} << 32;
        for (uint32_t sector = 0; sector < 64; ++sector) {
            if ((mask >> sector & 1) != 0) {
                ProfileRecord record{};
                // One is added so that a record for sector 0 would differ from an unmeasured one,
                // which holds 0.
                record.VTIndex = static_cast<uint16_t>(sector + 1);
                PutRecord(PositionOf(7, sector), record);
            }
        }
        return nullptr;
    };
    host.AddProgram("ProfDevice.alg", program);
    const std::vector<uint32_t> selected = {31, 32, 40, 63};
    Select({{7, 31}, {7, 32}, {7, 40}, {7, 63}});
    const std::vector<ProfileRecord> results = device->Profile(false);
    for (uint32_t sector = 0; sector < 64; ++sector) {
        const bool measured = std::find(selected.begin(), selected.end(), sector) != selected.end();
        // Checking the other 60 sectors too catches a bit that lands in the wrong half: sector 32
        // measured as sector 0, or 40 as 8.
        EXPECT_EQ(uint32_t{results.at(PositionOf(7, sector)).VTIndex}, measured ? sector + 1 : 0)
            << "sector " << sector;
    }
}

TEST_F(ProfileTest, EachSelectedSectorRunsFromTheEntryPointWithItsProgress) {
    Select({{0, 1}, {0, 9}, {1, 11}, {7, 15}});
    device->Profile(false);
    // The percentage counts the sectors finished before this one: 0, 1, 2 and 3 of 4 give 0, 25,
    // 50 and 75.
    EXPECT_EQ(host.Calls("UpdateProgress"), (Journal{
                                                "UpdateProgress(0, bank 0, sector 1)",
                                                "UpdateProgress(25, bank 0, sector 9)",
                                                "UpdateProgress(50, bank 1, sector 11)",
                                                "UpdateProgress(75, EEPROM bank, sector 15)",
                                            }));
    // One run of StartDevice.alg and four sector runs. The sector runs share one load and one
    // breakpoint, which the next checks confirm.
    EXPECT_EQ(host.CallCount("Run"), 5u);
    EXPECT_EQ(host.Calls("LoadProgram").size(), 2u);
    EXPECT_EQ(host.Calls("SetBreakpoint"),
              (Journal{"SetBreakpoint(0x08000100)", "SetBreakpoint(0x08000500)"}));
    const Journal restarts(4, "WriteRegister(527, 0x08000400)");
    Journal writes = host.Calls("WriteRegister");
    // The last register write restores the user's PC, so it is left out here and checked by
    // itself.
    EXPECT_EQ(Journal(writes.begin(), writes.end() - 1), restarts);
    EXPECT_EQ(writes.back(), "WriteRegister(527, 0x12345678)");
    EXPECT_TRUE(host.Breakpoints().empty());
    EXPECT_EQ(host.OpenProgress(), 0);
}

TEST_F(ProfileTest, VerboseModeAnnouncesTheRunAndEverySector) {
    host.SetOption("FlashVerboseMode", "1");
    Select({{0, 4}, {7, 0}});
    device->Profile(false);
    const Journal& messages = host.Messages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Performing Profiling.");
    EXPECT_EQ(messages[1], "Profiling bank 0, sector 4");
    EXPECT_EQ(messages[2], "Profiling EEPROM bank, sector 0");
    EXPECT_EQ(messages.back(), "Finished Performing Profiling.");
}

TEST_F(ProfileTest, WithoutSelectedSectorsNothingIsMeasuredOrRead) {
    // Record 0 holds data on the target, so a read that should not happen would show up in the
    // zero check below.
    PutRecord(0, profiling_test::MeasuredRecord());
    const std::vector<ProfileRecord> results = device->Profile(false);
    EXPECT_EQ(host.CallCount("Run"), 1u);  // StartDevice.alg only
    EXPECT_EQ(host.CallCount("UpdateProgress"), 0u);
    EXPECT_EQ(host.CallCount("ReadMemory"), 0u);
    ASSERT_EQ(results.size(), kRecords);
    const ProfileRecord zero{};
    for (const ProfileRecord& record : results) {
        EXPECT_EQ(std::memcmp(&record, &zero, sizeof zero), 0);
    }
}

TEST_F(ProfileTest, TimeoutIsRaisedThirtyFoldForTheRunAndWrittenBackAsItWas) {
    struct Case {
        const char* text;
        const char* raised;  // null: the conversion fails
        const char* failure;
    };
    // The conversion follows std::stoi: leading white space and a sign are accepted and reading
    // stops at the first character that is no digit, so 20s gives 20 and then 600. For 2147483647
    // the product is 30 * 2^31 - 30; the first part is a multiple of 2^32 and drops out, leaving
    // -30.
    const Case cases[] = {
        {"20", "600", ""},
        {"20s", "600", ""},
        {" 7", "210", ""},
        {"\t+4", "120", ""},
        {"-3", "-90", ""},
        {"2147483647", "-30", ""},  // the product wraps in 32-bit signed arithmetic
        {"x", nullptr, "invalid_argument: invalid stoi argument"},
        {"", nullptr, "invalid_argument: invalid stoi argument"},
        {"s20", nullptr, "invalid_argument: invalid stoi argument"},
        {"2147483648", nullptr, "out_of_range: stoi argument out of range"},
        {"-2147483649", nullptr, "out_of_range: stoi argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("FlashTimeoutValue \"") + c.text + "\"");
        profiling_test::ProfilingRig rig;
        rig.host.SetOption(std::string("FlashTimeoutValue"), c.text);
        std::string failure;
        // The type of the exception is part of the expectation, so the two are caught apart and
        // named in front of the text.
        try {
            rig.device->Profile(false);
        } catch (const std::invalid_argument& error) {
            failure = std::string("invalid_argument: ") + error.what();
        } catch (const std::out_of_range& error) {
            failure = std::string("out_of_range: ") + error.what();
        }
        EXPECT_EQ(failure, c.failure);
        const std::string set = "SetProperty(FlashTimeoutValue, ";
        // A text that cannot be converted must cause no SetProperty call at all. Otherwise the
        // second call puts back the original text, 20s for instance, and not the number read from
        // it.
        const Journal expected =
            c.raised == nullptr ? Journal{} : Journal{set + c.raised + ")", set + c.text + ")"};
        EXPECT_EQ(rig.host.Calls("SetProperty"), expected);
        EXPECT_EQ(rig.Property("FlashTimeoutValue"), c.text);
    }
}

// Every failure after the time-out was raised puts the user's value back: a failing run right after its
// diagnostics, any other failure while the guards unwind. Either way the guards remove the breakpoint, end
// the progress and restore the PC.
TEST(ProfileFailureTest, TimeoutIsRestoredAfterEveryFailure) {
    struct Case {
        const char* name;
        std::function<void(test_support::ScriptedHost&)> arrange;
        const char* failure;
        bool diagnostics;
    };
    // The numbers count calls of that name. Run 1 is StartDevice.alg and runs 2 and 3 are the two
    // sectors; load 2 is ProfDevice.alg; progress update 2 belongs to the second sector. A failed
    // run is followed by diagnostics, the other two kinds of failure are not.
    const Case cases[] = {
        {"StartDevice.alg run fails", [](auto& host) { host.FailOn("Run", 1, "start lost"); }, "start lost",
         true},
        {"second sector run fails", [](auto& host) { host.FailOn("Run", 3, "target lost"); }, "target lost",
         true},
        {"host throws in a sector run", [](auto& host) { host.ThrowOn("Run", 2, "probe gone"); },
         "probe gone", true},
        {"ProfDevice.alg does not load", [](auto& host) { host.FailOn("LoadProgram", 2, "no such file"); },
         "no such file", false},
        {"progress update fails", [](auto& host) { host.FailOn("UpdateProgress", 2, "cancelled"); },
         "cancelled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profiling_test::ProfilingRig rig;
        rig.host.SetOption("FlashDiagnostics", "1");
        rig.Select({{0, 1}, {1, 2}});
        c.arrange(rig.host);
        EXPECT_EQ(FailureText([&] { rig.device->Profile(false); }), c.failure);
        EXPECT_EQ(rig.Property("FlashTimeoutValue"), "20");
        const Journal& journal = rig.host.Journal();
        const auto diagnosticsEnd = std::find(journal.begin(), journal.end(),
                                              "DisplayMessage(-- End Flash Diagnostic information --)");
        // An assertion that stops the test, because the next step dereferences the entry after
        // this position.
        ASSERT_EQ(diagnosticsEnd != journal.end(), c.diagnostics);
        if (c.diagnostics) {
            EXPECT_EQ(*(diagnosticsEnd + 1), "SetProperty(FlashTimeoutValue, 20)");
        }
        // Exactly one write-back: after the early one that follows the diagnostics, the unwinding
        // guard must not write again.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "SetProperty(FlashTimeoutValue, 20)"), 1);
        EXPECT_TRUE(rig.host.Breakpoints().empty());
        EXPECT_EQ(rig.host.OpenProgress(), 0);
        EXPECT_EQ(rig.host.Register(527), kSavedPc);
        EXPECT_EQ(
            std::count(journal.begin(), journal.end(), "DisplayMessage(Finished Performing Profiling.)"), 0);
    }
}

// The run's failure is what the user needs to hear; a host that then also refuses the time-out cannot hide
// it.
TEST_F(ProfileTest, FailedRunKeepsItsTextWhenTheTimeoutWriteBackFailsToo) {
    host.FailOn("Run", 1, "start lost");
    // The first SetProperty raises the time-out, so the second is the write-back.
    host.FailOn("SetProperty", 2, "setting refused");
    EXPECT_EQ(FailureText([&] { device->Profile(false); }), "start lost");
    // The refused write-back is not tried again, and the PC is still restored after it.
    EXPECT_EQ(host.Calls("SetProperty"),
              (Journal{"SetProperty(FlashTimeoutValue, 600)", "SetProperty(FlashTimeoutValue, 20)"}));
    EXPECT_EQ(host.Register(527), kSavedPc);
}

// Each host call of a "Profile", and of a "ProfileAndCompare" after it, fails in turn. After every failure
// the time-out holds the user's text, no breakpoint is left, the progress is closed and the PC is restored;
// only when the host refuses the write-back itself does the raised value stay, and the user is told.
TEST(ProfileFaultSweepTest, EveryFailingHostCallLeavesTheUsersTimeoutAndACleanTarget) {
    const auto prepare = [](profiling_test::ProfilingRig& rig) {
        rig.FixReportClock();  // the journals of two runs must not differ in the report's time stamp
        rig.host.SetOption("FlashVerboseMode", "1");
        rig.Select({{0, 1}, {1, 2}, {7, 3}});
    };
    for (const bool compare : {false, true}) {
        const char* operation = compare ? "ProfileAndCompare" : "Profile";
        profiling_test::ProfilingRig clean;
        prepare(clean);
        if (compare) {
            clean.device->PerformOperation("Profile");
        }
        // The preparing Profile also fills the journal, so the sweep starts behind its calls.
        const size_t first = clean.host.Journal().size();
        ASSERT_EQ(FailureText([&] { clean.device->PerformOperation(operation); }), "") << operation;
        const Journal calls = clean.host.Journal();
        ASSERT_GT(calls.size(), first + 50) << operation;

        for (size_t i = first; i < calls.size(); ++i) {
            const std::string call = std::string(operation) + " call " + std::to_string(i) + " " + calls[i];
            profiling_test::ProfilingRig rig;
            prepare(rig);
            // The index is a position in the whole journal, counted as in the clean run. The
            // preparing Profile below makes just the calls before first, so it succeeds and the
            // fault falls in the operation under test.
            rig.host.FailCallAt(i);
            if (compare) {
                rig.device->PerformOperation("Profile");
            }
            const std::string failure = FailureText([&] { rig.device->PerformOperation(operation); });
            // Confirms that the fault hit the call it was meant for; two runs that took different
            // paths would make the index meaningless.
            ASSERT_EQ(rig.host.Journal().at(i), calls[i]) << call;
            // Here the write-back is the call that fails, so nothing is left to undo the raised
            // value. 600 stays and the failure has to reach the user.
            if (calls[i] == "SetProperty(FlashTimeoutValue, 20)") {
                EXPECT_EQ(failure, "injected failure") << call;
                EXPECT_EQ(rig.Property("FlashTimeoutValue"), "600") << call;
            } else {
                EXPECT_EQ(rig.Property("FlashTimeoutValue"), "20") << call;
            }
            EXPECT_TRUE(rig.host.Breakpoints().empty()) << call;
            EXPECT_EQ(rig.host.OpenProgress(), 0) << call;
            EXPECT_EQ(rig.host.Register(527), kSavedPc) << call;
        }
    }
}

// The masks are cleared whatever symbols the program has; only a run that needs a missing mask fails.
TEST(ProfileMaskSymbolTest, MissingDataFlashMaskFailsOnlyWhenADataFlashSectorIsSelected) {
    struct Case {
        uint32_t bank;
        uint32_t sector;
        const char* failure;
    };
    const Case cases[] = {{0, 1, ""}, {1, 0, ""}, {7, 3, "unknown symbol _u64Bank7SelectedSectors"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bank " + std::to_string(c.bank) + " sector " + std::to_string(c.sector));
        profiling_test::ProfilingRig rig;
        test_support::ScriptedProgram program = profiling_test::ProfDeviceProgram();
        program.symbols.erase("_u64Bank7SelectedSectors");
        rig.host.AddProgram("ProfDevice.alg", program);
        rig.Select({{c.bank, c.sector}});
        EXPECT_EQ(FailureText([&] { rig.device->Profile(false); }), c.failure);
        const Journal& journal = rig.host.Journal();
        // Clearing the masks looks the symbol up once whatever the selection is. A selected data
        // flash sector makes it two, and that second failure is the one reported.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "GetSymbolValue(_u64Bank7SelectedSectors)"),
                  c.bank == 7 ? 2 : 1);
    }
}

TEST_F(ProfileTest, SelectionListsTheKnownSectorsInTableOrderFromOneQueryEach) {
    host.SetOption(SectorProperty(0, 0), "1");
    // Only the text 1 selects: true and an empty value make the sector present but not selected.
    host.SetOption(SectorProperty(1, 5), "true");
    host.SetOption(SectorProperty(7, 63), "1");
    host.SetOption(SectorProperty(7, 1), "");
    const std::vector<SectorSelection> selection = device->BuildSectorSelection();
    ASSERT_EQ(selection.size(), kRecords);
    EXPECT_EQ(host.CallCount("GetProperty"), kRecords);
    for (size_t i = 0; i < selection.size(); ++i) {
        // Banks 0 and 1 take 16 places each and bank 7 the 64 from 32 on: index 33 is bank 7
        // sector 1, and index 95 is sector 63.
        const uint32_t bank = i < 16 ? 0 : i < 32 ? 1 : 7;
        const uint32_t sector = static_cast<uint32_t>(i < 32 ? i % 16 : i - 32);
        EXPECT_EQ(selection[i].bank, bank) << i;
        EXPECT_EQ(selection[i].sector, sector) << i;
        EXPECT_EQ(selection[i].present, host.Property(SectorProperty(bank, sector)).has_value()) << i;
        // Property gives an optional, and one without a value never equals the string, so an
        // absent sector is expected to be unselected.
        EXPECT_EQ(selection[i].selected, host.Property(SectorProperty(bank, sector)) == std::string("1"))
            << i;
    }
    EXPECT_TRUE(selection[95].selected);
    EXPECT_TRUE(selection[33].present && !selection[33].selected);
    EXPECT_FALSE(selection[15].present);
}

TEST(DescribeSectorTest, DataFlashSectorsAreNamedAsEepromSectors) {
    // The two flags vary over the cases and leave no trace in the text.
    const std::pair<SectorSelection, const char*> cases[] = {
        {{0, 3, true, true}, "bank 0, sector 3"},
        {{1, 15, false, true}, "bank 1, sector 15"},
        {{7, 63, false, false}, "EEPROM bank, sector 63"},
    };
    for (const auto& [record, text] : cases) {
        EXPECT_EQ(DescribeSector(record), text);
    }
}

}  // namespace
