/*
 * Checks the diagnostic text shown when a flash program's run fails: its exact lines, the option
 * that turns it on, and the error that reaches the caller when showing it fails. The fixture loads
 * a program whose run fails, and FailedRun starts that run and returns the error text. The
 * scripted host keeps the journal and the messages that the tests compare, and its FailOn counts
 * calls over the whole test, not per run.
 */
#include <gtest/gtest.h>

#include "FakeAlgorithms.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using Lines = std::vector<std::string>;

namespace {

class ShowFlashDiagnosticsTest : public FakeFlashFixture {
  protected:
    // Clearing the journal last keeps the load out of it, so the indices used below count from a
    // test's own calls.
    ShowFlashDiagnosticsTest() {
        host.AddProgram("erasew.alg", test_support::FakeAlgorithmFailingRun("run failed"));
        host.LoadProgram("erasew.alg", "", "");
        host.ClearJournal();
    }
    std::string FailedRun() {
        return FailureText([&] { device->RunToExitBreakpoint(); });
    }
};

TEST_F(ShowFlashDiagnosticsTest, ShowsTheTenLinesInOrderWithFullProgramCounter) {
    host.SetOption("FlashDiagnostics", "1");
    const uint32_t addresses[] = {0xFFFFF518, 0xFFFFF51C, 0xFFFFF520, 0xFFFFF558,
                                  0xFFFFFFE4, 0xFFFFFFEC, 0xFFF87054};
    for (uint32_t i = 0; i < 7; ++i) {
        host.WriteWord(addresses[i], 0xA0000000 + i);
    }
    // Wider than 32 bits, so a counter cut to eight hex digits would show as 0x34567890.
    host.SetRegister(kProgramCounterId, 0x1234567890ull);
    device->ShowFlashDiagnostics();
    EXPECT_EQ(host.Messages(), (Lines{
                                   "-- Displaying Flash Diagnostic information --",
                                   "PC: 0x1234567890",
                                   "ESMSTAT1(0xFFFFF518): 0xA0000000",
                                   "ESMSTAT2(0xFFFFF51C): 0xA0000001",
                                   "ESMSTAT3(0xFFFFF520): 0xA0000002",
                                   "ESMSTAT4(0xFFFFF558): 0xA0000003",
                                   "GLBSTAT(0xFFFFFFE4): 0xA0000004",
                                   "GLBSTAT(0xFFFFFFEC): 0xA0000005",
                                   "FMSTAT(0xFFF87054): 0xA0000006",
                                   "-- End Flash Diagnostic information --",
                               }));
    // Each read comes directly before its line: register read, then memory read and message in turn.
    const Lines& journal = host.Journal();
    EXPECT_EQ(journal.at(2), "ReadRegister(527)");
    EXPECT_EQ(journal.at(4), "ReadMemory(0xFFFFF518, 1, 0, 4)");
    EXPECT_EQ(journal.at(5), "DisplayMessage(ESMSTAT1(0xFFFFF518): 0xA0000000)");
    // 19 entries: two before the register read, that read and its PC line, a read and a message
    // for seven addresses, and the closing line.
    EXPECT_EQ(journal.size(), 2u + 2u + 7u * 2u + 1u);
}

TEST_F(ShowFlashDiagnosticsTest, OnlyTheTextOneSwitchesThemOn) {
    for (const char* text : {"0", "true", "", " 1"}) {
        host.SetOption("FlashDiagnostics", text);
        EXPECT_EQ(FailedRun(), "run failed") << text;
        EXPECT_TRUE(host.Messages().empty()) << text;
    }
}

TEST_F(ShowFlashDiagnosticsTest, TheirOwnFailureReplacesTheRunsError) {
    host.RemoveProperty("FlashDiagnostics");
    EXPECT_EQ(FailedRun(), "Unknown property \"FlashDiagnostics\"");
    EXPECT_TRUE(host.Breakpoints().empty());

    host.SetOption("FlashDiagnostics", "1");
    host.FailOn("ReadMemory", 3, "bus error");
    EXPECT_EQ(FailedRun(), "bus error");
    EXPECT_EQ(host.Messages().size(), 4u);  // header, PC and two registers; the rest is not shown
    EXPECT_TRUE(host.Breakpoints().empty());

    // Four messages are already out, so the fifth is the header of this run, which fails before
    // the program counter is read.
    host.FailOn("DisplayMessage", 5, "display closed");
    EXPECT_EQ(FailedRun(), "display closed");

    // The first register read belongs to the "bus error" run; the "display closed" run did not get
    // that far.
    host.FailOn("ReadRegister", 2, "no PC");
    EXPECT_EQ(FailedRun(), "no PC");
}

TEST_F(ShowFlashDiagnosticsTest, StatusFailureAfterACompleteRunShowsNothing) {
    host.SetOption("FlashDiagnostics", "1");
    // This run ends normally and only the status it leaves is bad, which brings up no diagnostics.
    host.AddProgram("erasew.alg", test_support::FakeAlgorithmLeaving(3));
    host.SetOption("FlashBank0Sector0", "1");
    EXPECT_EQ(FailureText([&] { device->Erase(false); }),
              "Algorithm indicated it failed to erase bank 0, sector 0");
    EXPECT_TRUE(host.Messages().empty());
}

}  // namespace
