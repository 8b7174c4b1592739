// What the production log keeps of one board's operation: one JSON object, made from the board's result
// and what the supervisor knows of the run (station, versions, image, serial number).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tolflash {

// What every line of one run shares.
struct RunRecord {
    std::string sOperation;  // program, verify, erase, blank-check
    std::string sStation;    // the host name
    std::string sVersions;   // tolflash's, the plug-in's (build id), the tree's libraries: VersionText
    std::string sImage;      // empty for erase and blank-check
    std::string sImageSha256;
};

struct BoardRecord {
    std::string sName;
    std::string sTarget;
    std::string sVerifySetting;
    std::optional<uint64_t> serial;
    double dSeconds = 0;
    int iExitCode = 0;
    std::string sError;
    nlohmann::json result;  // the board's JSON result (its figures), null when it gave none
};

// The line's object; `time` is the board's end (UTC, ISO 8601).
nlohmann::json ProductionRecord(const RunRecord& run, const BoardRecord& board, const std::string& time);
// Now as UTC ISO 8601 with seconds ("2027-01-05T03:29:03Z").
std::string UtcNow();
// This machine's host name ("" when it has none).
std::string StationName();

}  // namespace tolflash
