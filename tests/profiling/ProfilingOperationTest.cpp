/*
 * Profiles the scripted device, compares a second measurement with the first, and checks the
 * report that both operations leave at one path. The constructor prepares clock, header bytes,
 * output path, sector selection and result table, so a test only has to change a record to make
 * the comparison fail. Both tests share the layout check and pass it their own verdict lines.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "ProfilingFixture.h"
#include "TempDirectory.h"

using profiling_test::MeasuredRecord;
using profiling_test::PositionOf;
using profiling_test::ProfilingFixture;
using test_support::FailureText;
using Lines = std::vector<std::string>;

namespace {

constexpr const char* kComparing =
    "Comparing using Vt_Min_Limit = 18, Vt_Mean_Limit = 24, Bcc_Min_Limit = 3, Bcc_Mean_Limit = 3";
constexpr const char* kColumnNames =
    "Bank, Sector, VTIndex, VTMin, VTMax, VTBits, VTMean, VTStdDev, VTRefPV, VTRefRv, BccIndex, BccMin, "
    "BccMax, "
    "BccBit, BccMean, BccStdDev, BccRefEV, BccRefRI, Notes";

// "Profile" then "ProfileAndCompare" through the dispatcher, with the report file of both at one path.
class ProfilingOperationTest : public ProfilingFixture {
  protected:
    // Default member initializers run before this body, so path is already set here. The records
    // land at positions 1, 23 (16 + 7) and 44 (32 + 12).
    ProfilingOperationTest() {
        FixReportClock();
        PutHeaderArea();
        host.SetOption(std::string("FlashProfileOutput"), path);
        Select({{0, 1}, {1, 7}, {7, 12}});
        for (const auto& [bank, sector] : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 7}, {7, 12}}) {
            PutRecord(PositionOf(bank, sector), MeasuredRecord());
        }
    }

    // The report file as text lines; the file must end with a line end.
    Lines ReportLines() const {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.back(), '\n');
        Lines lines;
        std::istringstream split(text);
        for (std::string line; std::getline(split, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Must stay declared above path, whose initializer calls temp.Path().
    test_support::TempDirectory temp;
    const std::string path = temp.Path() + "profile.txt";
};

// Header, 96 rows; then from the comparison an empty line, the 96 rows again, an empty line, the limits and
// the verdict.
void ExpectLayout(const Lines& lines, const Lines& verdict) {
    // Asserted first, because the fixed indexes below would run past the end of a shorter vector.
    ASSERT_EQ(lines.size(), 8 + 96 + 1 + 96 + 2 + verdict.size());
    EXPECT_EQ(lines[0], "Configuration: TV57 profiling board");
    EXPECT_EQ(lines[5], "Profiled at: 2024-Mar-05 09:07:05");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], kColumnNames);
    EXPECT_EQ(lines[8], "0, 0, ,,,,,,,,,,,,,,,,Sector not selected");
    EXPECT_EQ(lines[9], "0, 1, 1, 100, 140, 5000, 120.5, 3.25, 2, 5, 3, 20, 30, 700, 25, 1.5, 4, 6, ");
    // Row 95 is position 32 + 63. The rig sets bank 7 properties for sectors 0 to 15 only, so this
    // sector has none, while bank 0 sector 0 has one that reads 0.
    EXPECT_EQ(lines[103], "7, 63, ,,,,,,,,,,,,,,,,Sector not available in XML configuration");
    EXPECT_EQ(lines[104], "");
    EXPECT_EQ(lines[105].rfind("0, 0, ", 0), 0u);
    EXPECT_EQ(lines[200].rfind("7, 63, ", 0), 0u);
    EXPECT_EQ(lines[201], "");
    EXPECT_EQ(lines[202], kComparing);
    EXPECT_EQ(Lines(lines.begin() + 203, lines.end()), verdict);
}

TEST_F(ProfilingOperationTest, ProfileThenCompareAppendsTheRowsAndPass) {
    device->PerformOperation("Profile");
    device->PerformOperation("ProfileAndCompare");
    const Lines lines = ReportLines();
    ExpectLayout(lines, {"Profiling Result: PASS"});
    EXPECT_EQ(Lines(lines.begin() + 8, lines.begin() + 104), Lines(lines.begin() + 105, lines.begin() + 201));
    EXPECT_EQ(host.Messages().back(), "Profiling Result: PASS");
    EXPECT_EQ(host.Property("FlashTimeoutValue"), "20");
    // A passed comparison uses up the stored results, so another one needs a new Profile first.
    EXPECT_EQ(FailureText([&] { device->PerformOperation("ProfileAndCompare"); }),
              "No previous profiling results exist to compare to");
}

TEST_F(ProfilingOperationTest, CompareThatExceedsALimitEndsTheFileWithTheMessageAndFail) {
    device->PerformOperation("Profile");
    ProfileRecord moved = MeasuredRecord();
    // 20 becomes 24, a difference of 4 against the limit of 3. The other figures stay equal, so no
    // other limit can be reported.
    moved.BccMin += 4;
    PutRecord(PositionOf(7, 12), moved);
    const std::string failure = "Bcc_Min difference exceeds limit of 3 for EEPROM bank, sector 12";
    EXPECT_EQ(FailureText([&] { device->PerformOperation("ProfileAndCompare"); }), failure);
    ExpectLayout(ReportLines(), {failure, "Profiling Result: FAIL"});
    // On failure the verdict stands in the file but not among the host messages.
    for (const std::string& message : host.Messages()) {
        EXPECT_EQ(message.find("Profiling Result"), std::string::npos) << message;
    }
    EXPECT_TRUE(device->m_vProfileResults.empty());
}

}  // namespace
