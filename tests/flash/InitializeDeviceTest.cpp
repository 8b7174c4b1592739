#include <gtest/gtest.h>

#include "CapturingLogger.h"
#include "FakeAlgorithms.h"
#include "TempDirectory.h"
#include "common/Platform.h"
#include "config/XMLConfigReader.h"
#include "flash/SRecord.h"

using test_support::FailureText;
using test_support::FakeFlashFixture;
using Journal = std::vector<std::string>;

namespace {

class InitializeDeviceTest : public FakeFlashFixture {
  protected:
    InitializeDeviceTest() {
        device->m_sPllType = "FMzPLL";
        device->m_sPllFrequency = "160";
        device->m_uiPllCtl1 = 0x11111111;  // no configuration reader: the lookup keeps these
        device->m_uiPllCtl2 = 0x22222222;
    }
    std::string CrystalFailure(const std::string& text) {
        return "The given crystal (" + text +
               ") is not within the valid range for this device; please check and reconfigure the value.";
    }
};

// Journal of the last step, shared by the tests: the crystal is read before the load, then eight
// words go to the parameter block and the algorithm runs once to its breakpoint. 0x11111111 and
// 0x22222222 are the fixture's m_uiPllCtl1 and m_uiPllCtl2. The third number of a memory call is
// the page, 0 here and 1 for the initial registers.
const Journal kPllRun = {
    "GetProperty(FlashCrystalFreq)",
    "LoadProgram(wr_pll.alg, FakeLib, /lib/)",
    "GetSymbolValue(ApiVersion)",
    "GetSymbolValue(_pstatus)",
    "WriteMemory(0x08001000, 1, 0, 4: 0x00000002)",
    "WriteMemory(0x08001004, 1, 0, 4: 0x00000002)",
    "WriteMemory(0x08001008, 1, 0, 4: 0xFFFFFF70)",
    "WriteMemory(0x0800100C, 1, 0, 4: 0x11111111)",
    "WriteMemory(0x08001010, 1, 0, 4: 0xFFBFFFFF)",
    "WriteMemory(0x08001014, 1, 0, 4: 0xFFFFFF74)",
    "WriteMemory(0x08001018, 1, 0, 4: 0x22222222)",
    "WriteMemory(0x0800101C, 1, 0, 4: 0xFFFFFFFF)",
    "GetSymbolValue(_pexit)",
    "SetBreakpoint(0x08000100)",
    "Run()",
    "RemoveBreakpoint(0x08000100)",
    "ReadMemory(0x08001000, 1, 0, 4)",
};

Journal Concat(Journal head, const Journal& tail) {
    // The head is taken by value, so appending to it leaves the caller's list and kPllRun as they
    // were.
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(InitializeDeviceTest, ResetsWritesRegistersAndInitCodeThenSetsUpThePll) {
    device->m_vInitRegisters = {InitRegister{0xFFFFFF5C, 0x5}, InitRegister{0xFFFFFF60, 0xA0}};
    // The byte count covers address, data and checksum: 5 in the first S1 record is 2 + 2 + 1, so
    // two data bytes are written, and 9 in the S3 record is 4 + 4 + 1. A record without data
    // causes no write.
    device->m_vInitCode = {
        "S00600004844521B",        // header: skipped
        "S1051000ABCD72",          // two bytes at 0x1000
        "S10310000C",              // byte count 3: no data
        "S30908001F00DEADBEEF12",  // four bytes at 0x08001F00
        "S2060100001234B2",        // two bytes at 0x010000
        "S9030000FC",              // end: skipped
    };
    device->InitializeDevice();
    EXPECT_EQ(host.Journal(), Concat(
                                  {
                                      "Reset(0)",
                                      "WriteMemory(0xFFFFFF5C, 1, 1, 4: 0x00000005)",
                                      "WriteMemory(0xFFFFFF60, 1, 1, 4: 0x000000A0)",
                                      "WriteMemory(0x00001000, 2, 0, 1: 0xAB 0xCD)",
                                      "WriteMemory(0x08001F00, 4, 0, 1: 0xDE 0xAD 0xBE 0xEF)",
                                      "WriteMemory(0x00010000, 2, 0, 1: 0x12 0x34)",
                                      "LoadProgram(InitRuncode.alg, FakeLib, /lib/)",
                                      "GetSymbolValue(ApiVersion)",
                                      "GetSymbolValue(_pexit)",
                                      "SetBreakpoint(0x08000100)",
                                      "Run()",
                                      "RemoveBreakpoint(0x08000100)",
                                  },
                                  kPllRun));
    EXPECT_TRUE(host.Breakpoints().empty());
}

TEST_F(InitializeDeviceTest, InitRuncodeRunsOnlyWhenThereIsInitCode) {
    device->InitializeDevice();
    EXPECT_EQ(host.Journal(), Concat({"Reset(0)"}, kPllRun));

    // None of these records leads to a write, yet InitRuncode.alg runs: a list that is not empty
    // is enough.
    device->m_vInitCode = {"S0030000FC", "S5030001FB", "S70500000000FA", "S804000000FB", "S9030000FC"};
    host.ClearJournal();
    device->InitializeDevice();
    EXPECT_EQ(host.Calls("WriteMemory").size(), 8u);  // only the PLL block
    EXPECT_EQ(host.Calls("LoadProgram"), (Journal{"LoadProgram(InitRuncode.alg, FakeLib, /lib/)",
                                                  "LoadProgram(wr_pll.alg, FakeLib, /lib/)"}));
}

TEST_F(InitializeDeviceTest, NeitherRunIsJudgedButThePllStatusIsTraced) {
    test_support::CapturingLogger logger;
    device->m_vInitCode = {"S1051000ABCD72"};
    // Neither status is the 1 that an erase takes for success, but InitializeDevice returns
    // normally, and the 7 shows up in the trace.
    host.AddProgram("InitRuncode.alg", test_support::FakeAlgorithmLeaving(0));
    host.AddProgram("wr_pll.alg", test_support::FakeAlgorithmLeaving(7));
    device->InitializeDevice();
    EXPECT_TRUE(logger.Contains("1: FlashTolvaric::InitializeDevice(), wr_pll.alg status = 0x00000007"));
    EXPECT_EQ(logger.Lines().front(), "2: FlashTolvaric::InitializeDevice()");
    EXPECT_EQ(logger.Lines().back(), "3: FlashTolvaric::InitializeDevice()");
}

TEST_F(InitializeDeviceTest, CrystalIsRoundedToHalvesAndCheckedAgainstTheRange) {
    struct Case {
        const char* text;
        const char* crystal;  // null: rejected
    };
    // Rounding comes before the range check: 4.8 becomes 5.0 and meets the lower limit, while 20.3
    // becomes 20.5 and is over the upper one. Text after a leading number is ignored, and text
    // without a number is rejected.
    const Case cases[] = {
        {"16.24", "16.0"}, {"16.3", "16.5"}, {"4.8", "5.0"},   {"20.2", "20.0"},
        {"20.3", nullptr}, {"12.5", "12.5"}, {"8 MHz", "8.0"}, {"abc", nullptr},
        {"", nullptr},     {"4.7", nullptr}, {"-16", nullptr}, {"1e300", nullptr},
    };
    for (const Case& c : cases) {
        host.SetOption("FlashCrystalFreq", c.text);
        if (c.crystal != nullptr) {
            EXPECT_EQ(device->GetCrystalFrequency(5.0, 20.0), c.crystal) << c.text;
        } else {
            EXPECT_EQ(FailureText([&] { device->GetCrystalFrequency(5.0, 20.0); }), CrystalFailure(c.text))
                << c.text;
        }
    }
}

TEST_F(InitializeDeviceTest, RejectedCrystalStopsBeforeThePllStep) {
    device->m_vInitRegisters = {InitRegister{0xFFFFFF5C, 0x5}};
    host.SetOption("FlashCrystalFreq", "25");
    EXPECT_EQ(FailureText([&] { device->InitializeDevice(); }), CrystalFailure("25"));
    // The register write has already happened when the crystal is refused, but wr_pll.alg is not
    // loaded.
    EXPECT_EQ(host.Journal(), (Journal{"Reset(0)", "WriteMemory(0xFFFFFF5C, 1, 1, 4: 0x00000005)",
                                       "GetProperty(FlashCrystalFreq)"}));

    host.RemoveProperty("FlashCrystalFreq");
    EXPECT_EQ(FailureText([&] { device->InitializeDevice(); }), "Unknown property \"FlashCrystalFreq\"");
}

TEST_F(InitializeDeviceTest, DamagedPllSettingsFileIsReportedAndStopsBeforeThePllStep) {
    const test_support::TempDirectory tree;
    tree.WriteFile("configs/FMzPLL/160.xml", "<!-- FMzPLL at 160 MHz");
    device->m_pConfigReader = std::make_unique<XMLConfigReader>(tree.Path() + "schemas" + kPathSeparator,
                                                                tree.Path() + "configs" + kPathSeparator);
    const std::string error = "Error parsing tolvaric flash configuration files: " + tree.Path() + "configs" +
                              kPathSeparator + "FMzPLL" + kPathSeparator +
                              "160.xml: Fatal Error at (1, 23): unterminated comment";
    EXPECT_EQ(FailureText([&] { device->InitializeDevice(); }), error);
    EXPECT_EQ(host.Journal(),
              (Journal{"Reset(0)", "GetProperty(FlashCrystalFreq)", "ReportError(" + error + ")"}));
    EXPECT_EQ(device->m_uiPllCtl1, 0x11111111u);
    EXPECT_EQ(device->m_uiPllCtl2, 0x22222222u);
}

TEST_F(InitializeDeviceTest, HostFailuresEndTheInitialization) {
    // The failure hits the first Reset only, so the second call below gets as far as wr_pll.alg.
    host.FailOn("Reset", 1, "reset failed");
    EXPECT_EQ(FailureText([&] { device->InitializeDevice(); }), "reset failed");
    EXPECT_EQ(host.Journal(), (Journal{"Reset(0)"}));

    host.SetOption("FlashDiagnostics", "1");
    host.AddProgram("wr_pll.alg", test_support::FakeAlgorithmFailingRun("clock lost"));
    EXPECT_EQ(FailureText([&] { device->InitializeDevice(); }), "clock lost");
    EXPECT_EQ(host.Messages().size(), 10u);
    EXPECT_TRUE(host.Breakpoints().empty());
}

TEST(SRecordTest, ParsesTheFieldsByRecordType) {
    struct Case {
        const char* line;
        const char* type;
        uint32_t count;
        uint32_t address;
        const char* data;
        uint32_t checksum;
    };
    // The type sets the width of the address: four digits for S1, six for S2, eight for S3 and S7.
    // In "S1071000AB" the count promises four data bytes but one is there; the data ends with the
    // line and the checksum stays 0.
    const Case cases[] = {
        {"S1051000ABCD72", "S1", 5, 0x1000, "ABCD", 0x72},
        {"S2060100001234B2", "S2", 6, 0x010000, "1234", 0xB2},
        {"S30908001F00DEADBEEF12", "S3", 9, 0x08001F00, "DEADBEEF", 0x12},
        {"S10310000C", "S1", 3, 0x1000, "", 0x0C},
        {"S1071000AB", "S1", 7, 0x1000, "AB", 0},  // the line ends before its data
        {"S70500000100F9", "S7", 5, 0x100, "", 0xF9},
        {"S1", "S1", 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        const SRecord record = ParseSRecord(c.line);
        EXPECT_EQ(record.sType, c.type) << c.line;
        EXPECT_EQ(record.uiByteCount, c.count) << c.line;
        EXPECT_EQ(record.uiAddress, c.address) << c.line;
        EXPECT_EQ(record.sData, c.data) << c.line;
        EXPECT_EQ(record.uiDataLength, std::string(c.data).size() / 2) << c.line;
        EXPECT_EQ(record.uiChecksum, c.checksum) << c.line;
    }
}

TEST(SRecordTest, DataBytesAreZeroBeyondTheDataOrWithoutDigits) {
    SRecord record = ParseSRecord("S1051000AB7F03");
    EXPECT_EQ(GetDataByte(record, 0), 0xAB);
    EXPECT_EQ(GetDataByte(record, 1), 0x7F);
    EXPECT_EQ(GetDataByte(record, 2), 0);
    record.sData = "G1A";
    // The length is set to 1 so that index 0 counts as data, and the zero then comes from G being
    // no hexadecimal digit.
    record.uiDataLength = 1;
    EXPECT_EQ(GetDataByte(record, 0), 0);
}

}  // namespace
