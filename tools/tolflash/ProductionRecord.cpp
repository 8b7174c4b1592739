#include "ProductionRecord.h"

#include <unistd.h>

#include <ctime>

namespace tolflash {
namespace {

nlohmann::json FieldOr(const nlohmann::json& result, const char* name, nlohmann::json absent) {
    if (result.is_object() && result.contains(name)) {
        return result.at(name);
    }
    return absent;
}

nlohmann::json Lines(const std::string& text) {
    nlohmann::json lines = nlohmann::json::array();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

nlohmann::json ProductionRecord(const RunRecord& run, const BoardRecord& board, const std::string& time) {
    const bool ok = board.iExitCode == 0;
    nlohmann::json line = {
        {"time", time},
        {"station", run.sStation},
        {"operation", run.sOperation},
        {"board", board.sName},
        {"target", board.sTarget},
        {"versions", Lines(run.sVersions)},
        {"image", run.sImage.empty() ? nlohmann::json() : nlohmann::json(run.sImage)},
        {"imageSha256", run.sImageSha256.empty() ? nlohmann::json() : nlohmann::json(run.sImageSha256)},
        {"serialNumber", board.serial ? nlohmann::json(*board.serial) : nlohmann::json()},
        // A number given to a board whose load failed is never given again: the line says it is void.
        {"serialVoid", board.serial.has_value() && !ok},
        {"erasedSectors", FieldOr(board.result, "erasedSectors", 0)},
        {"bytes", FieldOr(board.result, "bytes", 0)},
        {"verifySetting", board.sVerifySetting},
        {"verified", FieldOr(board.result, "verified", false)},
        {"seconds", board.dSeconds},
        {"exitCode", board.iExitCode},
        {"error", ok ? nlohmann::json() : nlohmann::json(board.sError)},
    };
    return line;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string StationName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return "";
    }
    return name;
}

}  // namespace tolflash
