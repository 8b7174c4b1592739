/*
 * Drives device->RunSequence against a scripted fake host and checks the exact order of host calls
 * it makes: load, version check, parameter writes, breakpoint at the exit symbol, run, breakpoint
 * removal. The fixture supplies `device` and `host`; a test scripts programs, options or failures
 * on the host, runs, then reads the journal of calls, the messages or the breakpoints left behind.
 * The journal keeps growing until ClearJournal, so a test that checks a second run clears it
 * first. The failure tests also require that the breakpoint is removed, or that its removal is
 * attempted, whichever way the run ends.
 */
#include <gtest/gtest.h>

#include "FakeAlgorithms.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using test_support::kFakeEntryPc;
using test_support::kFakeExit;
using test_support::kFakeStatus;
using Journal = std::vector<std::string>;

namespace {

// Shared by symbol values and the entry PC: both are refused with this same text, which the tests
// compare in full.
constexpr const char* kTooWide = "Tolvaric flash support only supports 32 bit addresses";

class RunSequenceTest : public FakeFlashFixture {
  protected:
    // Uses a new context per call, so nothing is remembered between calls and the program is
    // loaded each time. Tests of repeated runs must keep their own context instead.
    uint32_t RunOnce(const AlgorithmRun& run) {
        RunContext context;
        return device->RunSequence(context, run);
    }
    // Makes `symbol` of `file` resolve to `value`.
    void SetSymbol(const char* file, const char* symbol, uint64_t value) {
        // Starts from a fresh default program, so just one symbol differs and an override from an
        // earlier call does not carry over.
        test_support::ScriptedProgram program = test_support::FakeAlgorithm();
        program.symbols[symbol] = value;
        host.AddProgram(file, program);
    }
    // The run of the loaded program fails with `text`.
    void FailRun(const char* text) {
        // Replaces only blankw.alg, so this affects runs of `blank` and no other algorithm.
        host.AddProgram("blankw.alg", test_support::FakeAlgorithmFailingRun(text));
    }
    // Looks at the host's remaining breakpoints rather than the journal, so a breakpoint left set
    // is caught even if a removal was logged.
    void ExpectBreakpointGone() const { EXPECT_TRUE(host.Breakpoints().empty()); }

    // Two parameters make a block of 4 + 2 * 4 = 0xC bytes, the status word first. The address
    // limit tests below depend on that size, so adding a parameter here changes their numbers.
    const AlgorithmRun blank{"blankw.alg", false, true, {0x11, 0x22}, ""};
};

TEST_F(RunSequenceTest, OneRunLoadsChecksWritesParametersAndRunsToExit) {
    EXPECT_EQ(RunOnce(blank), kFakeStatus);
    EXPECT_EQ(host.Journal(), (Journal{
                                  "LoadProgram(blankw.alg, FakeLib, /lib/)",
                                  "GetSymbolValue(ApiVersion)",
                                  "GetSymbolValue(_pstatus)",
                                  "WriteMemory(0x08001000, 1, 0, 4: 0x00000002)",
                                  "WriteMemory(0x08001004, 1, 0, 4: 0x00000011)",
                                  "WriteMemory(0x08001008, 1, 0, 4: 0x00000022)",
                                  "GetSymbolValue(_pexit)",
                                  "SetBreakpoint(0x08000100)",
                                  "Run()",
                                  "RemoveBreakpoint(0x08000100)",
                              }));
    // The word was seeded with 2 before the run, so reading 1 shows that the program changed it.
    EXPECT_EQ(device->ReadStatusWord(kFakeStatus, 0), 1u);
    ExpectBreakpointGone();
}

TEST_F(RunSequenceTest, VerboseTextFollowsTheParametersOnlyInVerboseMode) {
    AlgorithmRun run = blank;
    run.sVerboseText = "Working";
    host.SetOption("FlashVerboseMode", "1");
    RunOnce(run);
    const Journal& journal = host.Journal();
    const auto message = std::find(journal.begin(), journal.end(), "DisplayMessage(Working)");
    ASSERT_NE(message, journal.end());
    // The entry between this write and the message is not checked, hence the step of two.
    EXPECT_EQ(*(message - 2), "WriteMemory(0x08001008, 1, 0, 4: 0x00000022)");
    EXPECT_EQ(*(message + 1), "GetSymbolValue(_pexit)");

    // Only "1" has been shown to switch the text on; "true" counts as off and raises no error.
    host.SetOption("FlashVerboseMode", "true");
    host.ClearJournal();
    RunOnce(run);
    EXPECT_TRUE(host.Calls("DisplayMessage").empty());

    host.RemoveProperty("FlashVerboseMode");
    EXPECT_EQ(FailureText([&] { RunOnce(run); }), "Unknown property \"FlashVerboseMode\"");
    // Drops the GetProperty calls of the runs above, which would otherwise spoil the count of
    // zero.
    host.ClearJournal();
    RunOnce(blank);  // without a text the mode is not asked
    EXPECT_EQ(host.Calls("GetProperty").size(), 0u);
}

TEST_F(RunSequenceTest, WithoutParameterBlockNothingIsWrittenAtStatus) {
    RunOnce(AlgorithmRun{"InitRuncode.alg", false, false, {}, ""});
    EXPECT_EQ(host.Calls("WriteMemory").size(), 0u);
    // _pstatus is not even looked up, so a program without that symbol can still be run this way.
    EXPECT_EQ(host.Calls("GetSymbolValue"),
              (Journal{"GetSymbolValue(ApiVersion)", "GetSymbolValue(_pexit)"}));
}

TEST_F(RunSequenceTest, VersionAndWidthChecksComeBeforeAnyWrite) {
    struct Case {
        const char* symbol;
        uint64_t value;
        const char* failure;
    };
    const Case cases[] = {
        {"ApiVersion", 0x100000000ull, kTooWide},  // 2^32 is too wide, not a mismatch
        {"ApiVersion", 0x0211, "Library version mismatch"},
        {"_pstatus", 0x100000000ull, kTooWide},
        {"_pstatus", 0xFFFFFFFC,  // its parameter words would go to 0x0 and 0x4
         "The parameter block of \"_pstatus\" (0xC bytes from 0xFFFFFFFC) would run past the end of the "
         "32-bit "
         "address space"},
        {"_pexit", 0x1FFFFFFFFull, kTooWide},
    };
    for (const Case& c : cases) {
        SetSymbol("blankw.alg", c.symbol, c.value);
        host.ClearJournal();
        EXPECT_EQ(FailureText([&] { RunOnce(blank); }), c.failure) << c.symbol;
        EXPECT_EQ(host.Calls("Run").size(), 0u) << c.symbol;
        EXPECT_TRUE(host.Calls("SetBreakpoint").empty()) << c.symbol;
        // _pexit is resolved after the parameters are written, so in that case writes have already
        // happened and only the breakpoint and the run are held back.
        if (std::string(c.symbol) != "_pexit") {
            EXPECT_TRUE(host.Calls("WriteMemory").empty()) << c.symbol;
        }
        host.AddProgram("blankw.alg", test_support::FakeAlgorithm());
    }
}

TEST_F(RunSequenceTest, ParameterBlockMayEndOnTheLastAddress) {
    // 0xFFFFFFF4 + 0xC is exactly 2^32, so the last byte lands on 0xFFFFFFFF and the block just
    // fits. The limit check must therefore accept an end equal to 2^32.
    SetSymbol("blankw.alg", "_pstatus", 0xFFFFFFF4);
    RunOnce(blank);
    EXPECT_EQ(host.Calls("WriteMemory"), (Journal{"WriteMemory(0xFFFFFFF4, 1, 0, 4: 0x00000002)",
                                                  "WriteMemory(0xFFFFFFF8, 1, 0, 4: 0x00000011)",
                                                  "WriteMemory(0xFFFFFFFC, 1, 0, 4: 0x00000022)"}));
}

TEST_F(RunSequenceTest, StatusLeftAtTwoIsReadBackAsTwo) {
    // 2 is also the value written before the run, so a program that never touches its status word
    // gives this same result.
    host.AddProgram("blankw.alg", test_support::FakeAlgorithmLeaving(2));
    EXPECT_EQ(device->ReadStatusWord(RunOnce(blank), 0), 2u);
    EXPECT_EQ(host.Calls("ReadMemory"), (Journal{"ReadMemory(0x08001000, 1, 0, 4)"}));
}

TEST_F(RunSequenceTest, FailedRunShowsDiagnosticsBeforeTheHostsTextLeaves) {
    host.SetOption("FlashDiagnostics", "1");
    FailRun("target lost");
    EXPECT_EQ(FailureText([&] { RunOnce(blank); }), "target lost");
    EXPECT_EQ(host.Messages().size(), 10u);
    const Journal& journal = host.Journal();
    const auto run = std::find(journal.begin(), journal.end(), "Run()");
    ASSERT_NE(run, journal.end());
    // Diagnostics start straight after the failed run, before any cleanup call.
    EXPECT_EQ(*(run + 1), "GetProperty(FlashDiagnostics)");
    EXPECT_EQ(journal.back(), "RemoveBreakpoint(0x08000100)");  // the diagnostics saw the breakpoint set
    ExpectBreakpointGone();
}

TEST_F(RunSequenceTest, ExceptionsThrownByTheHostDuringRunPassUnchangedAfterDiagnostics) {
    host.SetOption("FlashDiagnostics", "1");
    host.ThrowOn("Run", 1, "host crashed");
    EXPECT_EQ(FailureText([&] { RunOnce(blank); }), "host crashed");
    EXPECT_EQ(host.Messages().size(), 10u);
    ExpectBreakpointGone();

    // Throws an int, which a handler for std::exception would miss; diagnostics and cleanup have
    // to work for any thrown type. The 2 selects the second Run of this test, and the message
    // total rises from 10 to 20.
    host.ThrowForeignOn("Run", 2);
    EXPECT_THROW(RunOnce(blank), int);
    EXPECT_EQ(host.Messages().size(), 20u);
    ExpectBreakpointGone();
}

TEST_F(RunSequenceTest, GuardIgnoresRemoveBreakpointFailureWhileUnwinding) {
    FailRun("run failed");
    host.FailOn("RemoveBreakpoint", 1, "cannot remove");
    // The first error has to win: an exception escaping a destructor during unwinding would end
    // the process.
    EXPECT_EQ(FailureText([&] { RunOnce(blank); }), "run failed");
    EXPECT_EQ(host.Calls("RemoveBreakpoint").size(), 1u);
}

TEST_F(RunSequenceTest, RemoveBreakpointFailureAfterGoodRunIsRaisedAndNotRetried) {
    host.FailOn("RemoveBreakpoint", 1, "cannot remove");
    EXPECT_EQ(FailureText([&] { RunOnce(blank); }), "cannot remove");
    // A single call shows that cleanup on scope exit does not try again after the explicit removal
    // has failed.
    EXPECT_EQ(host.Calls("RemoveBreakpoint").size(), 1u);
}

TEST_F(RunSequenceTest, RepeatedRunLoadsOnceAndWritesTheSavedEntryPcBack) {
    // A value unlike the entry PC, so the check on uiEntryPc below fails if the register is saved
    // before the load has set it.
    host.SetRegister(kProgramCounterId, 0x12345678);
    const AlgorithmRun erase{"erasew.alg", true, true, {0x1}, ""};
    // Shared by both runs, because it carries the saved entry PC and the fact that the program is
    // loaded.
    RunContext context;
    device->RunSequence(context, erase);
    // The first run leaves the PC at the exit, so without writing the entry PC back the second run
    // would start there.
    EXPECT_EQ(host.Register(kProgramCounterId), kFakeExit);
    host.ClearJournal();
    device->RunSequence(context, erase);
    EXPECT_EQ(host.Journal(), (Journal{
                                  "WriteRegister(527, 0x08000000)",
                                  "GetSymbolValue(ApiVersion)",
                                  "GetSymbolValue(_pstatus)",
                                  "WriteMemory(0x08001000, 1, 0, 4: 0x00000002)",
                                  "WriteMemory(0x08001004, 1, 0, 4: 0x00000001)",
                                  "GetSymbolValue(_pexit)",
                                  "SetBreakpoint(0x08000100)",
                                  "Run()",
                                  "RemoveBreakpoint(0x08000100)",
                              }));
    EXPECT_EQ(context.uiEntryPc, kFakeEntryPc);

    RunContext fresh;  // a new call loads again
    host.ClearJournal();
    device->RunSequence(fresh, erase);
    EXPECT_EQ(host.Journal().at(0), "LoadProgram(erasew.alg, FakeLib, /lib/)");
    EXPECT_EQ(host.Journal().at(1), "ReadRegister(527)");
}

TEST_F(RunSequenceTest, EntryPcBeyond32BitsIsRefused) {
    test_support::ScriptedProgram program = test_support::FakeAlgorithm();
    program.entryPc = 0x100000000ull;
    host.AddProgram("erasew.alg", program);
    RunContext context;
    EXPECT_EQ(FailureText([&] {
                  // The first flag must be true: the journals above show the PC being read after
                  // loading for `erase`, but not for `blank`.
                  device->RunSequence(context, AlgorithmRun{"erasew.alg", true, true, {}, ""});
              }),
              kTooWide);
    EXPECT_EQ(host.Calls("Run").size(), 0u);
}

}  // namespace
