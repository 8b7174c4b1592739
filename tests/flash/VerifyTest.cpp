/*
 * Puts Verify and FVerify through the same tests, as they differ in the program file, in the
 * symbol that takes the sixth argument and in their texts. An operation loads its program, checks
 * the library version, presets the status word, writes the parameters, runs to the exit breakpoint
 * and reads the status back, where 1 means success. Run passes fixed arguments that the expected
 * journal and texts repeat, so changing one means changing the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturingLogger.h"
#include "FakeAlgorithms.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using test_support::ScriptedHost;

namespace {

// The two verification operations, driven alike.
struct VerifyKind {
    const char* name;
    const char* file;
    const char* expectedSymbolAddress;  // where the sixth argument goes
    // The two texts differ in one capital, "length" and "Length", and are compared exactly.
    const char* verboseText;
    void (FlashTolvaric::*operation)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t,
                                     bool);
};

const VerifyKind kKinds[] = {
    {"Verify", "verifyw.alg", "0x08001200", "Verifying Flash @ Address 0x00001000 of length 0x00000004",
     &FlashTolvaric::Verify},
    {"FVerify", "fverifyw.alg", "0x08001324", "Verifying Flash @ Address 0x00001000 of Length 0x00000004",
     &FlashTolvaric::FVerify},
};

class VerifyTest : public FakeFlashFixture {
  protected:
    // The arguments have distinct values, so two of them swapped on the way to the target show in
    // the journal. The 80 appears there as 0x00000050.
    void Run(const VerifyKind& kind, bool verifyOnly, uint16_t page = 1) {
        (device.get()->*kind.operation)(0x1000, 4, 80, 0xFFF87000, 7, 0xCAFEF00D, page, verifyOnly);
    }

    void LeaveStatus(const char* file, uint32_t status) {
        test_support::ScriptedProgram program = test_support::FakeAlgorithm();
        // The status is captured by value because the program runs after this method has returned.
        // The null return reports no failure of the run itself, which leaves the status to decide.
        program.onRun = [status](ScriptedHost& h) -> const char* {
            h.WriteWord(test_support::kFakeStatus, status);
            return nullptr;
        };
        host.AddProgram(file, program);
    }
};

TEST_F(VerifyTest, LoadsChecksVersionAndWritesTheParametersInOrderOnTheCallsPage) {
    for (const VerifyKind& kind : kKinds) {
        host.ClearJournal();
        Run(kind, false);
        // The status word at 0x08001000 is set to 2 before the run and read back after it. As 2
        // counts as a failure, a program that leaves the word alone does not pass.
        const std::vector<std::string> expected = {
            std::string("LoadProgram(") + kind.file + ", FakeLib, /lib/)",
            "GetSymbolValue(ApiVersion)",
            "GetSymbolValue(_pstatus)",
            "WriteMemory(0x08001000, 1, 1, 4: 0x00000002)",
            std::string("GetSymbolValue(") + (kind.file[0] == 'f' ? "_psa" : "_pbuff") + ")",
            std::string("WriteMemory(") + kind.expectedSymbolAddress + ", 1, 1, 4: 0xCAFEF00D)",
            "GetSymbolValue(_pcntl)",
            "WriteMemory(0x08001310, 1, 1, 4: 0xFFF87000)",
            "GetSymbolValue(_pcore)",
            "WriteMemory(0x08001314, 1, 1, 4: 0x00000007)",
            "GetSymbolValue(_pstart)",
            "WriteMemory(0x08001318, 1, 1, 4: 0x00001000)",
            "GetSymbolValue(_plength)",
            "WriteMemory(0x0800131C, 1, 1, 4: 0x00000004)",
            "GetSymbolValue(_pdelay1)",
            "WriteMemory(0x08001320, 1, 1, 4: 0x00000050)",
            "GetProperty(FlashVerboseMode)",
            "GetSymbolValue(_pexit)",
            "SetBreakpoint(0x08000100)",
            "Run()",
            "RemoveBreakpoint(0x08000100)",
            "ReadMemory(0x08001000, 1, 1, 4)",
        };
        EXPECT_EQ(host.Journal(), expected) << kind.name;
    }
}

TEST_F(VerifyTest, VerboseTextOnlyOutsideVerifyOnlyWrites) {
    host.SetOption("FlashVerboseMode", "1");
    for (const VerifyKind& kind : kKinds) {
        for (const bool verifyOnly : {false, true}) {
            // Messages pile up over the loop, so only those added from here on are compared.
            const size_t before = host.Messages().size();
            Run(kind, verifyOnly);
            const std::vector<std::string> shown(host.Messages().begin() + before, host.Messages().end());
            EXPECT_EQ(shown,
                      verifyOnly ? std::vector<std::string>{} : std::vector<std::string>{kind.verboseText})
                << kind.name << (verifyOnly ? " verify-only" : "");
        }
    }
}

TEST_F(VerifyTest, AnyStatusButOneFails) {
    for (const VerifyKind& kind : kKinds) {
        for (const uint32_t status : {0u, 2u, 3u, 0xFFFFFFFFu}) {
            LeaveStatus(kind.file, status);
            EXPECT_EQ(FailureText([&] { Run(kind, false); }), "Flash verification failed")
                << kind.name << " status " << status;
            EXPECT_TRUE(host.Breakpoints().empty());
        }
    }
}

TEST_F(VerifyTest, FailedRunShowsDiagnosticsAndPassesTheHostTextOn) {
    host.SetOption("FlashDiagnostics", "1");
    for (const VerifyKind& kind : kKinds) {
        // FailOn counts from the host's first call, so the second kind has to count past the run
        // of the first.
        host.FailOn("Run", static_cast<int>(host.CallCount("Run")) + 1, "target lost");
        const size_t before = host.Messages().size();
        EXPECT_EQ(FailureText([&] { Run(kind, false); }), "target lost") << kind.name;
        // Ends the test here if nothing was shown, as the next line would index past the end.
        ASSERT_GT(host.Messages().size(), before);
        EXPECT_EQ(host.Messages()[before], "-- Displaying Flash Diagnostic information --");
        EXPECT_TRUE(host.Breakpoints().empty());
    }
}

TEST_F(VerifyTest, HostErrorsAndVersionMismatchStopBeforeTheRun) {
    struct Case {
        const char* operation;
        int occurrence;
        const char* text;
    };
    // In the order of the journal test, the fourth WriteMemory is the one for _pcore, and the
    // third GetSymbolValue asks for _pbuff or _psa, after ApiVersion and _pstatus.
    const Case cases[] = {{"LoadProgram", 1, "no such file"},
                          {"WriteMemory", 4, "write failed"},
                          {"GetSymbolValue", 3, "no symbol"}};
    for (const VerifyKind& kind : kKinds) {
        for (const Case& c : cases) {
            // A new host starts its call counts afresh, so the occurrences above hold for both
            // kinds, and the run count checked below belongs to this case alone.
            ScriptedHost fresh;
            test_support::InstallFakeAlgorithms(fresh);
            test_support::SetQuietFlashOptions(fresh);
            FlashTolvaric faulty(&fresh, "T", "XR4ISA", "");
            test_support::ConfigureSmallFlash(faulty);
            fresh.FailOn(c.operation, c.occurrence, c.text);
            EXPECT_EQ(FailureText([&] { (faulty.*kind.operation)(0x1000, 4, 80, 0, 0, 0, 0, false); }),
                      c.text)
                << kind.name << " " << c.operation;
            EXPECT_EQ(fresh.CallCount("Run"), 0u);
        }
    }
    // Differs from the version the fake program gives for ApiVersion.
    device->m_uiLibraryVersion = 0x0211;
    EXPECT_EQ(FailureText([&] { Run(kKinds[1], false); }), "Library version mismatch");
}

TEST_F(VerifyTest, TracesArgumentsWithSignedPage) {
    test_support::CapturingLogger logger;
    for (const VerifyKind& kind : kKinds) {
        // The page is a 16-bit value that the trace prints as signed, so 0xFFFF appears as -1.
        Run(kind, false, 0xFFFF);
        const std::string name = kind.name;
        EXPECT_TRUE(logger.Contains("2: FlashTolvaric::" + name +
                                    "(0x00001000,0x00000004,0x00000050,0xFFF87000,0x00000007,0xCAFEF00D,-1)"))
            << name;
        EXPECT_TRUE(logger.Contains("3: FlashTolvaric::" + name + "()")) << name;
    }
}

}  // namespace
