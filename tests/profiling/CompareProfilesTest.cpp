/*
 * Runs CompareProfiles on two lists of profile records and checks its verdict in three places: the
 * text of the failure, the messages the host shows and what is appended to the report file. The
 * fixture starts each test with two equal lists, so a difference comes only from the fields a test
 * changes. The table-driven tests hand copies of the lists to a Change, which edits one or both
 * before the comparison. Other tests set the limits on the device or the path on the host first,
 * because CompareProfiles takes just the two lists as arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "ProfilingFixture.h"
#include "TempDirectory.h"

using profiling_test::kRecords;
using profiling_test::MeasuredRecord;
using profiling_test::PositionOf;
using profiling_test::ProfilingFixture;
using test_support::FailureText;
using Journal = std::vector<std::string>;

namespace {

// A NaN makes both d > limit and d <= limit false, so the outcome depends on how the comparison is
// written; the cases below require a failure. Two infinities count too, since their difference is
// NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr const char* kDefaultComparing =
    "Comparing using Vt_Min_Limit = 18, Vt_Mean_Limit = 24, Bcc_Min_Limit = 3, Bcc_Mean_Limit = 3";

// The next float towards zero, for a positive limit: the largest value that is still under it.
float Below(float limit) {
    return std::nextafter(limit, 0.0f);
}
// Twice the limit only gives the direction, so the limit must be positive: with 0 the target would
// be 0 too and the result would equal the limit.
float Above(float limit) {
    return std::nextafter(limit, 2 * limit);
}

using Change = std::function<void(std::vector<ProfileRecord>& baseline, std::vector<ProfileRecord>& results)>;

// A change of one field of the record of bank 0 sector 2 in both lists.
template <typename Field>
Change Sector2(Field ProfileRecord::*field, Field baseline, Field result) {
    return [=](std::vector<ProfileRecord>& a, std::vector<ProfileRecord>& b) {
        a[PositionOf(0, 2)].*field = baseline;
        b[PositionOf(0, 2)].*field = result;
    };
}

class CompareProfilesTest : public ProfilingFixture {
  protected:
    // The order of the two members matters: results copies baseline, and members are initialised
    // in the order they are declared.
    std::vector<ProfileRecord> baseline = std::vector<ProfileRecord>(kRecords, MeasuredRecord());
    std::vector<ProfileRecord> results = baseline;
};

// Default limits: Vt_Min 18, Vt_Mean 24.0, Bcc_Min 3, Bcc_Mean 3.0. A difference equal to its limit passes.
TEST_F(CompareProfilesTest, EachLimitPassesAtAndUnderItAndFailsJustOverIt) {
    const std::string s = " for bank 0, sector 2";
    struct Case {
        const char* name;
        Change change;
        std::string failure;
    };
    // The float pairs are chosen so that the subtraction is exact: 144.5 - 120.5 is 24 without
    // rounding, and a value one step off a limit is compared with 0.0. The falling pairs show that
    // the size of the difference counts, not its sign.
    const Case cases[] = {
        {"VTMin under", Sector2<uint16_t>(&ProfileRecord::VTMin, 100, 117), ""},
        {"VTMin at", Sector2<uint16_t>(&ProfileRecord::VTMin, 100, 118), ""},
        {"VTMin at, falling", Sector2<uint16_t>(&ProfileRecord::VTMin, 118, 100), ""},
        {"VTMin over", Sector2<uint16_t>(&ProfileRecord::VTMin, 100, 119),
         "Vt_Min difference exceeds limit of 18" + s},
        {"VTMin over, falling", Sector2<uint16_t>(&ProfileRecord::VTMin, 119, 100),
         "Vt_Min difference exceeds limit of 18" + s},
        {"VTMean under", Sector2(&ProfileRecord::VTMean, 0.0f, Below(24.0f)), ""},
        {"VTMean at", Sector2(&ProfileRecord::VTMean, 120.5f, 144.5f), ""},
        {"VTMean over", Sector2(&ProfileRecord::VTMean, 0.0f, Above(24.0f)),
         "Vt_Mean difference exceeds limit of 24.000000" + s},
        {"VTMean over, falling", Sector2(&ProfileRecord::VTMean, Above(24.0f), 0.0f),
         "Vt_Mean difference exceeds limit of 24.000000" + s},
        {"BccMin under", Sector2<uint16_t>(&ProfileRecord::BccMin, 20, 22), ""},
        {"BccMin at", Sector2<uint16_t>(&ProfileRecord::BccMin, 20, 23), ""},
        {"BccMin over", Sector2<uint16_t>(&ProfileRecord::BccMin, 24, 20),
         "Bcc_Min difference exceeds limit of 3" + s},
        {"BccMean under", Sector2(&ProfileRecord::BccMean, 0.0f, Below(3.0f)), ""},
        {"BccMean at", Sector2(&ProfileRecord::BccMean, 25.0f, 22.0f), ""},
        {"BccMean over", Sector2(&ProfileRecord::BccMean, 0.0f, Above(3.0f)),
         "Bcc_Mean difference exceeds limit of 3.000000" + s},
        {"VTMean NaN in the baseline", Sector2(&ProfileRecord::VTMean, kNaN, 120.5f),
         "Vt_Mean difference exceeds limit of 24.000000" + s},
        {"BccMean NaN in the new list", Sector2(&ProfileRecord::BccMean, 25.0f, kNaN),
         "Bcc_Mean difference exceeds limit of 3.000000" + s},
        {"VTMean infinite in both", Sector2(&ProfileRecord::VTMean, kInfinity, kInfinity),
         "Vt_Mean difference exceeds limit of 24.000000" + s},
        {"limits in their order",
         [](auto& a, auto& b) {
             // BccMean is changed first and is far over its limit as well, yet VTMin must be
             // named: the limits have an order of their own within a record.
             Sector2(&ProfileRecord::BccMean, 0.0f, 100.0f)(a, b);
             Sector2<uint16_t>(&ProfileRecord::VTMin, 0, 100)(a, b);
         },
         "Vt_Min difference exceeds limit of 18" + s},
        {"first position wins",
         [](auto&, auto& b) {
             // Position 20 (16 + 4) comes before position 40 (32 + 8), so its Bcc_Mean failure is
             // named although Vt_Min is checked earlier within one record.
             b[PositionOf(1, 4)].BccMean += 4.0f;
             b[PositionOf(7, 8)].VTMin += 19;
         },
         "Bcc_Mean difference exceeds limit of 3.000000 for bank 1, sector 4"},
        {"data flash sector", [](auto& a, auto&) { a[PositionOf(7, 8)].BccMin = 0; },
         "Bcc_Min difference exceeds limit of 3 for EEPROM bank, sector 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProfileRecord> a = baseline;
        std::vector<ProfileRecord> b = results;
        c.change(a, b);
        EXPECT_EQ(FailureText([&] { device->CompareProfiles(a, b); }), c.failure);
    }
}

TEST_F(CompareProfilesTest, VerdictIsAppendedToTheReportFileAndOnlyPassIsShown) {
    test_support::TempDirectory temp;
    const std::string path = temp.Path() + "report.txt";
    host.SetOption(std::string("FlashProfileOutput"), path);
    struct Case {
        const char* name;
        bool verbose;
        Change change;
        std::string appended;
        Journal shown;
    };
    const std::string failure = "Vt_Min difference exceeds limit of 18 for bank 0, sector 2";
    const Case cases[] = {
        {"pass",
         false,
         [](auto&, auto&) {},
         std::string("\n") + kDefaultComparing + "\nProfiling Result: PASS\n",
         {"Profiling Result: PASS"}},
        {"fail",
         false,
         Sector2<uint16_t>(&ProfileRecord::VTMin, 0, 19),
         std::string("\n") + kDefaultComparing + "\n" + failure + "\nProfiling Result: FAIL\n",
         {}},
        {"verbose fail",
         true,
         Sector2<uint16_t>(&ProfileRecord::VTMin, 0, 19),
         std::string("\n") + kDefaultComparing + "\n" + failure + "\nProfiling Result: FAIL\n",
         {kDefaultComparing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for each case so that text appended by the previous one is gone; the temporary
        // stream closes the file before CompareProfiles opens it.
        std::ofstream(path) << "rows\n";
        host.SetOption(std::string("FlashVerboseMode"), c.verbose ? "1" : "0");
        // The host's messages pile up over the cases, so this count marks where those of this case
        // begin.
        const size_t shownBefore = host.Messages().size();
        std::vector<ProfileRecord> a = baseline;
        std::vector<ProfileRecord> b = results;
        c.change(a, b);
        (void)FailureText([&] { device->CompareProfiles(a, b); });
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  "rows\n" + c.appended);
        EXPECT_EQ(Journal(host.Messages().begin() + static_cast<long>(shownBefore), host.Messages().end()),
                  c.shown);
    }
}

TEST_F(CompareProfilesTest, LimitsAreShownInTheStreamFormatAndNamedWithSixDecimals) {
    host.SetOption(std::string("FlashVerboseMode"), "1");
    device->m_usVtMinLimit = 17;
    device->m_fVtMeanLimit = 2.5f;
    device->m_usBccMinLimit = 4;
    device->m_fBccMeanLimit = 0.125f;
    // 3 is over the limit of 2.5 set above but far under the default of 24, so the failure shows
    // that the device's fields are used.
    results[PositionOf(0, 2)].VTMean += 3.0f;
    EXPECT_EQ(FailureText([&] { device->CompareProfiles(baseline, results); }),
              "Vt_Mean difference exceeds limit of 2.500000 for bank 0, sector 2");
    EXPECT_EQ(host.Messages(),
              (Journal{"Comparing using Vt_Min_Limit = 17, Vt_Mean_Limit = 2.5, Bcc_Min_Limit = 4, "
                       "Bcc_Mean_Limit = 0.125"}));
}

TEST_F(CompareProfilesTest, WithoutAPathNothingIsWrittenAndTheVerdictStillStands) {
    device->CompareProfiles(baseline, results);
    EXPECT_EQ(host.Messages(), (Journal{"Profiling Result: PASS"}));
    results[PositionOf(1, 1)].BccMin += 4;
    EXPECT_EQ(FailureText([&] { device->CompareProfiles(baseline, results); }),
              "Bcc_Min difference exceeds limit of 3 for bank 1, sector 1");
}

TEST_F(CompareProfilesTest, ReportFileThatCannotBeOpenedFailsBeforeComparing) {
    test_support::TempDirectory temp;
    // The directory gone does not exist and opening a file does not create it. The lists are
    // equal, so a comparison made anyway would have shown the PASS message.
    const std::string missing = temp.Path() + "gone/report.txt";
    host.SetOption(std::string("FlashProfileOutput"), missing);
    EXPECT_EQ(FailureText([&] { device->CompareProfiles(baseline, results); }), "Error opening " + missing);
    EXPECT_TRUE(host.Messages().empty());
}

}  // namespace
