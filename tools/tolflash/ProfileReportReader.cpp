#include "ProfileReportReader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/TextFormat.h"
#include "toolkit/ToolError.h"

namespace tolflash {

using toolkit::InputError;

namespace {

constexpr const char* kTableHeader = "Bank, Sector,";
constexpr const char* kLimitsLine = "Comparing using ";
constexpr size_t kFields = 19;  // Bank .. BccRefRI, then the notes

// Splits at the first 18 commas and takes the rest as the notes, which may therefore contain
// commas. Leading spaces are dropped from each field. The notes are appended even when absent, so
// a row that stops after 18 fields still gives 19, while a shorter one gives fewer and is refused
// by Row.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (fields.size() + 1 < kFields && std::getline(stream, field, ',')) {
        const size_t first = field.find_first_not_of(' ');
        fields.push_back(first == std::string::npos ? "" : field.substr(first));
    }
    std::string notes;
    std::getline(stream, notes);
    const size_t first = notes.find_first_not_of(' ');
    fields.push_back(first == std::string::npos ? "" : notes.substr(first));
    return fields;
}

// The whole text must be a number: strtod stops at the V of "12V", so end is not at the terminator
// and nothing is returned. A value too large for a double comes back as infinity and is refused as
// well.
std::optional<double> Number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "nan" and "inf" read as numbers, but no report holds them and no picture can place them.
    return *end == '\0' && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

ProfileRow Row(const std::string& line, const std::string& where) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != kFields || fields[0].empty() || fields[1].empty()) {
        throw InputError(where + ": not a row of the profiling table");
    }
    ProfileRow row;
    row.sBank = fields[0];
    row.sSector = fields[1];
    row.sNotes = fields[kFields - 1];
    // figures and columns run in parallel: entry i of the one is filled from the field numbered,
    // from 0, by entry i of the other. Change both together.
    double* const figures[] = {&row.dVtMin,  &row.dVtMax,  &row.dVtMean,  &row.dVtStdDev,
                               &row.dBccMin, &row.dBccMax, &row.dBccMean, &row.dBccStdDev};
    const size_t columns[] = {3, 4, 6, 7, 11, 12, 14, 15};
    // An empty VT minimum marks a sector that was not measured, and its figures stay 0. Once that
    // field is filled, all eight figures must be readable.
    row.bMeasured = !fields[3].empty();
    for (size_t i = 0; row.bMeasured && i < 8; ++i) {
        const std::optional<double> value = Number(fields[columns[i]]);
        if (!value) {
            throw InputError(where + ": '" + fields[columns[i]] + "' is not a number");
        }
        *figures[i] = *value;
    }
    return row;
}

// "Comparing using Vt_Min_Limit = 20, Vt_Mean_Limit = 26.5, Bcc_Min_Limit = 4, Bcc_Mean_Limit = 3.5"
ProfileLimits Limits(const std::string& line, const std::string& where) {
    ProfileLimits limits;
    const std::pair<const char*, double*> names[] = {{"Vt_Min_Limit = ", &limits.dVtMin},
                                                     {"Vt_Mean_Limit = ", &limits.dVtMean},
                                                     {"Bcc_Min_Limit = ", &limits.dBccMin},
                                                     {"Bcc_Mean_Limit = ", &limits.dBccMean}};
    // The value runs from behind the name to the next comma. In the line above, the first name
    // starts at 16 and is 15 long and the comma is at 33, which leaves 33 - 16 - 15 = 2
    // characters, "20". The last limit has no comma; the count is then huge and substr stops at
    // the end of the line.
    for (const auto& [name, value] : names) {
        const size_t at = line.find(name);
        const std::optional<double> number =
            at == std::string::npos ? std::nullopt
                                    : Number(line.substr(at + std::string(name).size(),
                                                         line.find(',', at) - at - std::string(name).size()));
        if (!number) {
            throw InputError(where + ": the comparison's limits cannot be read");
        }
        *value = *number;
    }
    return limits;
}

}  // namespace

ProfileReport ReadProfileReport(const std::string& text, const std::string& source) {
    ProfileReport report;
    std::istringstream stream(text);
    bool inTable = false;
    size_t number = 0;
    for (std::string line; std::getline(stream, line);) {
        ++number;
        // With a carriage return left on, a blank line would not end its table and a PASS verdict
        // would not compare equal.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = FormatText("%s: line %zu", source.c_str(), number);
        if (line.rfind(kTableHeader, 0) == 0) {
            inTable = true;
            report.vRuns.emplace_back();
        } else if (line.empty()) {
            inTable = false;
        } else if (line.rfind(kLimitsLine, 0) == 0) {
            report.limits = Limits(line, where);
        } else if (line.rfind("Profiling Result: ", 0) == 0) {
            // Any verdict other than PASS reads as false; without such a line the value stays
            // unset.
            report.passed = line == "Profiling Result: PASS";
        } else if (line.rfind("Configuration: ", 0) == 0) {
            // 15 is the length of "Configuration: ".
            report.sConfiguration = line.substr(15);
        } else if (std::isdigit(static_cast<unsigned char>(line[0])) && !report.vRuns.empty()) {
            if (!inTable) {
                // A later run's table follows a blank line, without its own header.
                report.vRuns.emplace_back();
                inTable = true;
            }
            report.vRuns.back().push_back(Row(line, where));
        }
    }
    if (report.vRuns.empty()) {
        throw InputError(source + ": no profiling table in the report");
    }
    return report;
}

}  // namespace tolflash
