// The comparison of a new profiling measurement with the baseline of the last "Profile": each sector's VT and
// BCC minimum and mean may move by at most the device's limits. The verdict is appended to the report file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/TextFormat.h"
#include "tolvaric/FlashFailureTexts.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr const char* kPassed = "Profiling Result: PASS";
constexpr const char* kFailed = "Profiling Result: FAIL";

bool MinimumExceeds(uint16_t baseline, uint16_t result, uint16_t limit) {
    return std::abs(static_cast<int>(baseline) - static_cast<int>(result)) > limit;
}

// A difference that is not a number exceeds every limit.
bool MeanExceeds(float baseline, float result, float limit) {
    const float difference = baseline - result;
    return std::isnan(difference) || std::fabs(difference) > limit;
}

// What the first limit that the record pair exceeds says, in the order the limits are checked; empty when the
// pair stays within all four.
std::string ExceededLimit(const FlashTolvaric& device, const ProfileRecord& a, const ProfileRecord& b) {
    if (MinimumExceeds(a.VTMin, b.VTMin, device.m_usVtMinLimit)) {
        return std::string("Vt_Min") + tolvaric::kProfileLimitExceededText +
               std::to_string(device.m_usVtMinLimit);
    }
    if (MeanExceeds(a.VTMean, b.VTMean, device.m_fVtMeanLimit)) {
        return std::string("Vt_Mean") + tolvaric::kProfileLimitExceededText +
               FormatText("%f", device.m_fVtMeanLimit);
    }
    if (MinimumExceeds(a.BccMin, b.BccMin, device.m_usBccMinLimit)) {
        return std::string("Bcc_Min") + tolvaric::kProfileLimitExceededText +
               std::to_string(device.m_usBccMinLimit);
    }
    if (MeanExceeds(a.BccMean, b.BccMean, device.m_fBccMeanLimit)) {
        return std::string("Bcc_Mean") + tolvaric::kProfileLimitExceededText +
               FormatText("%f", device.m_fBccMeanLimit);
    }
    return "";
}

// The report file, when there is one; writes stop at the first failure, which is not reported.
class ComparisonLog {
  public:
    explicit ComparisonLog(const std::string& path) {
        if (path.empty()) {
            return;
        }
        m_file.open(path, std::ios::out | std::ios::app);
        if (!m_file.is_open()) {
            throw std::runtime_error("Error opening " + path);
        }
        m_file << '\n';
    }

    void WriteLine(const std::string& line) {
        if (m_file.is_open() && m_file.good()) {
            m_file << line << '\n';
        }
    }

  private:
    std::ofstream m_file;
};

}  // namespace

void FlashTolvaric::CompareProfiles(const std::vector<ProfileRecord>& baseline,
                                    const std::vector<ProfileRecord>& results) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::CompareProfiles()");
    ComparisonLog log(GetStringProperty(tolvaric::kFlashProfileOutput));
    std::ostringstream comparing;
    comparing << "Comparing using "
              << "Vt_Min_Limit = " << m_usVtMinLimit << ", "
              << "Vt_Mean_Limit = " << m_fVtMeanLimit << ", "
              << "Bcc_Min_Limit = " << m_usBccMinLimit << ", "
              << "Bcc_Mean_Limit = " << m_fBccMeanLimit;
    if (IsVerboseMode()) {
        ShowMessage(comparing.str());
    }
    log.WriteLine(comparing.str());

    const size_t count = std::min(baseline.size(), results.size());
    for (size_t k = 0; k < count; ++k) {
        const std::string exceeded = ExceededLimit(*this, baseline[k], results[k]);
        if (exceeded.empty()) {
            continue;
        }
        const std::string message = exceeded + " for " + DescribeSector(BuildSectorSelection()[k]);
        log.WriteLine(message);
        log.WriteLine(kFailed);
        throw std::runtime_error(message);
    }
    ShowMessage(kPassed);
    log.WriteLine(kPassed);
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::CompareProfiles()");
}
