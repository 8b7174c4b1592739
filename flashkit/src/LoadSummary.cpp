#include "flashkit/LoadSummary.h"

#include "common/TextFormat.h"
#include "flashkit/QuantityText.h"

namespace flashkit {

double KilobytesPerSecond(uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1000 / seconds : 0;
}

std::string ProgramSummary(const LoadOutcome& outcome, uint64_t erasedSectors, double seconds, bool keeping) {
    const std::string kept = keeping ? " (and " + CountText(outcome.ullKept, "byte") + " kept)" : "";
    const std::string unchanged =
        outcome.ullUnchanged == 0 ? "" : ", " + CountText(outcome.ullUnchanged, "sector") + " unchanged";
    return FormatText("erased %s, programmed %s%s in %.2f s (%.1f KB/s)",
                      CountText(erasedSectors, "sector").c_str(),
                      CountText(outcome.ullWritten - outcome.ullKept, "byte").c_str(), kept.c_str(), seconds,
                      KilobytesPerSecond(outcome.ullWritten, seconds)) +
           unchanged + (outcome.bVerified ? ", verified" : ", not verified");
}

}  // namespace flashkit
