/*
 * Checks how profile records are read from the target's result table and turned into report text.
 * The fixture places records and the identification area in the scripted host's memory;
 * ReadProfileResults then fetches the span that the sector selection covers, and the format
 * methods build the header and the rows. WriteProfileReport sends the text to the messages, to the
 * file, to both or to neither, depending on verbose mode and the path. The journal of host calls
 * is cleared before a read is checked, because building the selection makes host calls too.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "ProfilingFixture.h"
#include "TempDirectory.h"

using profiling_test::kRecords;
using profiling_test::kResultTable;
using profiling_test::MeasuredRecord;
using profiling_test::PositionOf;
using profiling_test::ProfilingFixture;
using test_support::FailureText;
using test_support::TempDirectory;
using Journal = std::vector<std::string>;

namespace {

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With all bits set the 16-bit fields read as 65535 and the floats as NaN.
ProfileRecord ReservedRecord() {
    ProfileRecord record;
    std::memset(&record, 0xFF, sizeof record);
    return record;
}

class ProfileReportTest : public ProfilingFixture {
  protected:
    ProfileReportTest() {
        // The golden file holds a fixed time, so the clock must not follow the real one.
        FixReportClock();
        PutHeaderArea();
        host.LoadProgram("ProfDevice.alg", "", "");  // as after the sector runs
        host.ClearJournal();
    }

    // One sector of each row case in banks 0, 1 and 7, and measured data in unselected sectors.
    void PutGoldenCase() {
        ProfileRecord vtSkipped = MeasuredRecord();
        vtSkipped.VTIndex = 7;
        vtSkipped.VTRefPV = 8;
        vtSkipped.VTMin = vtSkipped.VTMax = 0;
        vtSkipped.VTBits = 0;
        vtSkipped.VTMean = vtSkipped.VTStdDev = 0.0f;
        vtSkipped.BccMean = 1234567.0f;
        ProfileRecord bccSkipped = MeasuredRecord();
        bccSkipped.VTMean = 0.1f;
        bccSkipped.BccMin = bccSkipped.BccMax = 0;
        bccSkipped.BccBit = 0;
        bccSkipped.BccMean = bccSkipped.BccStdDev = 0.0f;
        // Braces zero the whole record first, so the measured values stay 0 while the index and
        // reference fields are set.
        ProfileRecord notInHardware{};
        notInHardware.VTIndex = 9;
        notInHardware.VTRefPV = 1;
        notInHardware.BccRefRI = 2;
        // The largest 16-bit and 32-bit values appear here, and both floats are exact in binary:
        // 0.015625 is 2 to the power of -6.
        ProfileRecord wide = MeasuredRecord();
        wide.VTMean = 24.0f;
        wide.VTStdDev = 0.015625f;
        wide.BccMax = 65535;
        wide.VTBits = 4294967295u;

        PutRecord(PositionOf(0, 0), MeasuredRecord());
        PutRecord(PositionOf(0, 1), MeasuredRecord());
        PutRecord(PositionOf(0, 3), vtSkipped);
        PutRecord(PositionOf(0, 10), MeasuredRecord());
        PutRecord(PositionOf(1, 0), bccSkipped);
        PutRecord(PositionOf(1, 4), ReservedRecord());
        PutRecord(PositionOf(7, 2), notInHardware);
        PutRecord(PositionOf(7, 5), wide);
        // Sectors 0 and 10 of bank 0 stay out although they hold data. Sector 10 lies within the
        // span that is read, so the report has to leave it out by the selection, not by its
        // contents.
        Select({{0, 1}, {0, 3}, {1, 0}, {1, 4}, {7, 2}, {7, 5}});
    }

    TempDirectory temp;
};

TEST_F(ProfileReportTest, ReportOfAProfilingRunMatchesTheGoldenFile) {
    PutGoldenCase();
    const std::string path = temp.Path() + "report.txt";
    host.SetOption("FlashProfileOutput", path);
    device->Profile(false);
    // The golden path is relative: the test has to run from the directory that holds golden.
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile("golden/profile_report.txt"));
}

TEST_F(ProfileReportTest, OneReadCoversTheSelectedSpanAndLeavesTheRestZero) {
    PutGoldenCase();
    PutRecord(PositionOf(7, 6), MeasuredRecord());  // after the last selected sector
    const std::vector<SectorSelection> selection = device->BuildSectorSelection();
    host.ClearJournal();
    const std::vector<ProfileRecord> results = device->ReadProfileResults(selection);
    // From bank 0 sector 1 (record 1) to bank 7 sector 5 (record 37): 37 records of 22 units.
    EXPECT_EQ(host.Journal(),
              (Journal{"GetSymbolValue(_oVBL_ValidationData)", "ReadMemory(0x0801002C, 814, 0, 2)"}));
    ASSERT_EQ(results.size(), kRecords);
    // Record 0 has VTMin 100 on the target but lies before the span, so it keeps its initial zero.
    EXPECT_EQ(results[PositionOf(0, 0)].VTMin, 0);
    EXPECT_EQ(results[PositionOf(0, 10)].VTMin, 100);  // inside the span, read although not selected
    EXPECT_EQ(results[PositionOf(7, 6)].VTMin, 0);
    EXPECT_EQ(results[PositionOf(0, 1)].VTMean, 120.5f);
}

TEST_F(ProfileReportTest, BigEndianTargetsGetTheBytesOfEveryFourByteFieldReversed) {
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x11, 0x12, 0x13,
                                        0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34, 0x41, 0x42,
                                        0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x51, 0x52, 0x53, 0x54, 0x61,
                                        0x62, 0x63, 0x64, 0x71, 0x72, 0x73, 0x74, 0x81, 0x82, 0x83, 0x84};
    host.WriteBytes(kResultTable + 44 * PositionOf(1, 2), bytes);
    device->m_bBigEndian = true;
    Select({{1, 2}});
    const std::vector<ProfileRecord> results = device->ReadProfileResults(device->BuildSectorSelection());
    // Swaps all four bytes: the bytes 11 12 13 14 arrive as 0x14131211 and become 0x11121314.
    const auto reversed = [](uint32_t value) {
        return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
    };
    const ProfileRecord& record = results[PositionOf(1, 2)];
    EXPECT_EQ(record.VTIndex, 0x0201);  // 16-bit units as the host delivers them
    EXPECT_EQ(record.VTMax, 0x0807);
    EXPECT_EQ(record.VTBits, reversed(0x14131211));
    uint32_t raw = 0;
    // The copy gives the float's bits unchanged, so they compare as an integer and no rounding or
    // NaN rule gets in the way.
    std::memcpy(&raw, &record.VTMean, 4);
    EXPECT_EQ(raw, reversed(0x24232221));
    std::memcpy(&raw, &record.VTStdDev, 4);
    EXPECT_EQ(raw, reversed(0x34333231));
    EXPECT_EQ(record.BccMax, 0x4847);
    EXPECT_EQ(record.BccBit, reversed(0x54535251));
    std::memcpy(&raw, &record.BccMean, 4);
    EXPECT_EQ(raw, reversed(0x64636261));
    std::memcpy(&raw, &record.BccStdDev, 4);
    EXPECT_EQ(raw, reversed(0x74737271));
    EXPECT_EQ(record.BccRefRI, 0x8483);
}

TEST_F(ProfileReportTest, ResultTableBeyondThirtyTwoBitsIsRefused) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0x100000000ull, "Tolvaric flash support only supports 32 bit addresses"},
        {0xFFFFF000,  // 96 records of 44 bytes: the last ones would be read from address 0 on
         "The result table of \"_oVBL_ValidationData\" (0x1080 bytes from 0xFFFFF000) would run past the end "
         "of the 32-bit address space"},
    };
    // The last sector is record 95, so the table must reach to 96 * 44 = 4224 bytes (0x1080). From
    // 0xFFFFF000 record 95 would start at 0x100000054, which wraps to 0x54 in 32 bits.
    Select({{7, 63}});
    for (const auto& [table, failure] : cases) {
        test_support::ScriptedProgram program = profiling_test::ProfDeviceProgram();
        program.symbols["_oVBL_ValidationData"] = table;
        host.AddProgram("ProfDevice.alg", program);
        host.ClearJournal();
        EXPECT_EQ(FailureText([&] { device->ReadProfileResults(device->BuildSectorSelection()); }), failure);
        EXPECT_EQ(host.CallCount("ReadMemory"), 0u);
    }
}

TEST_F(ProfileReportTest, HeaderReadsTheIdentificationAreaInOrder) {
    host.WriteBytes(0xF00801E0, std::vector<uint8_t>(256, 'S'));  // no terminator of its own
    const std::string header = device->FormatProfileHeader();
    EXPECT_EQ(host.Calls("ReadMemory"), (Journal{
                                            "ReadMemory(0xF00801E0, 256, 0, 1)",
                                            "ReadMemory(0xF0080160, 1, 0, 4)",
                                            "ReadMemory(0xF0080168, 1, 0, 2)",
                                            "ReadMemory(0xF0080164, 1, 0, 4)",
                                            "ReadMemory(0xF008016B, 1, 0, 1)",
                                            "ReadMemory(0xF008016C, 1, 0, 2)",
                                            "ReadMemory(0xF008016E, 1, 0, 2)",
                                        }));
    // 256 bytes are read but 255 are printed: the last one gives way to the terminator.
    EXPECT_NE(header.find("Symbolization: " + std::string(255, 'S') + "\n"), std::string::npos);
}

TEST_F(ProfileReportTest, HeaderFailsWhenTheTimeHasNoLocalForm) {
    // 2 to the power of 62 seconds is over a hundred billion years, more than the int year of
    // std::tm can hold, so the conversion to local time fails.
    device->m_ProfileClock = [] { return static_cast<std::time_t>(1) << 62; };
    EXPECT_EQ(FailureText([&] { device->FormatProfileHeader(); }),
              "could not convert calendar time to local time");
}

TEST_F(ProfileReportTest, ReportGoesToTheMessagesInVerboseModeAndToTheFileWhenThereIsAPath) {
    Select({{0, 1}});
    PutRecord(PositionOf(0, 1), MeasuredRecord());
    const std::vector<SectorSelection> selection = device->BuildSectorSelection();
    const std::vector<ProfileRecord> results = device->ReadProfileResults(selection);
    const std::string header = device->FormatProfileReport(results, selection, true);
    const std::string rows = device->FormatProfileReport(results, selection, false);
    // The row text starts with an empty line and then the bank number; the next check shows that
    // the full report is a header followed by the same rows.
    ASSERT_EQ(rows.compare(0, 2, "\n0"), 0);
    ASSERT_EQ(header.compare(header.size() - rows.size(), rows.size(), rows), 0);
    const std::string path = temp.Path() + "out.txt";
    struct Case {
        const char* name;
        bool verbose;
        bool withPath;
        bool compare;
        std::string file;  // the file afterwards; it holds "old\n" before
        bool shown;        // every non-empty line of the text was shown
    };
    const Case cases[] = {
        {"quiet, no path", false, false, false, "old\n", false},
        {"verbose, no path", true, false, false, "old\n", true},
        {"quiet, profile truncates", false, true, false, header, false},
        {"verbose, compare appends", true, true, true, "old\n" + rows, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(path) << "old\n"; }
        // An empty value is how the property says that there is no report file.
        host.SetOption(std::string("FlashProfileOutput"), c.withPath ? path : std::string());
        host.ClearJournal();
        const size_t shownBefore = host.Messages().size();
        device->WriteProfileReport(c.verbose, results, selection, c.compare);
        EXPECT_EQ(ReadWholeFile(path), c.file);
        const std::string text = c.compare ? rows : header;
        Journal lines;
        std::istringstream split(text);
        // Empty lines are dropped because the messages show just the lines that have text.
        for (std::string line; std::getline(split, line);) {
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        const Journal shown(host.Messages().begin() + static_cast<long>(shownBefore), host.Messages().end());
        EXPECT_EQ(shown, c.shown ? lines : Journal{});
        // The header needs target reads, so they happen only when a header is wanted and has
        // somewhere to go. For the four cases this gives no, yes, yes, no.
        EXPECT_EQ(!host.Calls("ReadMemory").empty(), !c.compare && (c.verbose || c.withPath));
    }
}

TEST_F(ProfileReportTest, ReportPathThatCannotBeOpenedOrIsUnknownFails) {
    const std::vector<SectorSelection> selection = device->BuildSectorSelection();
    const std::vector<ProfileRecord> results(kRecords, ProfileRecord{});
    const std::string missing = temp.Path() + "no-such-directory/report.txt";
    host.SetOption(std::string("FlashProfileOutput"), missing);
    EXPECT_EQ(FailureText([&] { device->WriteProfileReport(false, results, selection, false); }),
              "Error opening " + missing);
    // Removing the property differs from setting it empty: the lookup itself now fails.
    host.RemoveProperty("FlashProfileOutput");
    EXPECT_EQ(FailureText([&] { device->WriteProfileReport(true, results, selection, false); }),
              "Unknown property \"FlashProfileOutput\"");
}

}  // namespace
