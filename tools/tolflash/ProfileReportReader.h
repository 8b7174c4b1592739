// The profiling report the plug-in writes (FlashProfileOutput), read back for the plot: the device lines, one
// table per profiling run (a row per sector; rows of sectors that were not measured carry only a note), and
// after a comparison its limits and verdict. Takes the file's text, so that it can be fed without a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolflash {

struct ProfileRow {
    std::string sBank;
    std::string sSector;
    bool bMeasured = false;
    double dVtMin = 0, dVtMax = 0, dVtMean = 0, dVtStdDev = 0;
    double dBccMin = 0, dBccMax = 0, dBccMean = 0, dBccStdDev = 0;
    std::string sNotes;
};

// How far a comparison lets each figure move between the two runs.
struct ProfileLimits {
    double dVtMin = 0, dVtMean = 0, dBccMin = 0, dBccMean = 0;
};

struct ProfileReport {
    std::string sConfiguration;
    std::vector<std::vector<ProfileRow>> vRuns;  // in the order the runs were written
    std::optional<ProfileLimits> limits;         // after a comparison
    std::optional<bool> passed;                  // the comparison's verdict
};

// Throws an input error "<source>: line N: ..." for a table row that is not one.
ProfileReport ReadProfileReport(const std::string& text, const std::string& source);

}  // namespace tolflash
