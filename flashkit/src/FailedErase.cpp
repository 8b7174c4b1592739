#include "flashkit/FailedErase.h"

#include "common/TextFormat.h"

namespace flashkit {

using toolkit::ToolError;

namespace {

// The plug-in's rule: [start, end) meets the inclusive [first, last] when it starts inside it or runs into
// it.
bool Meets(const FailedErase::Span& span, uint64_t first, uint64_t last) {
    return (span.ullStart < first && first < span.ullEnd) ||
           (first <= span.ullStart && span.ullStart <= last);
}

bool Meets(const FailedErase::Span& span, const FlashSector& sector) {
    const auto lastOf = [](uint64_t start, uint64_t length) { return start + length - 1; };
    return Meets(span, sector.uiStartAddress, lastOf(sector.uiStartAddress, sector.uiLength)) ||
           (sector.uiCorrectionLength != 0 &&
            Meets(span, sector.uiCorrectionStartAddress,
                  lastOf(sector.uiCorrectionStartAddress, sector.uiCorrectionLength)));
}

bool ErasedBefore(const FailedErase& erase, const FlashSector& sector) {
    for (const FailedErase::Span& before : erase.vBefore) {
        if (Meets(before, sector)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<FlashSector> SectorOfFailedErase(const FailedErase& erase, const DeviceDescription& device) {
    uint64_t run = 0;
    for (const FlashBank& bank : device.vBanks) {
        for (const FlashSector& sector : device.vSectors) {
            if (sector.sBank != bank.sNumber || sector.sType != "Flash" || !Meets(erase.block, sector) ||
                ErasedBefore(erase, sector)) {
                continue;
            }
            if (++run == erase.ullEraseRuns) {
                return sector;
            }
        }
    }
    return std::nullopt;
}

ToolError WithFailedSector(const ToolError& error, const std::optional<FailedErase>& erase,
                           const DeviceDescription& device) {
    const std::optional<FlashSector> sector = erase ? SectorOfFailedErase(*erase, device) : std::nullopt;
    if (!sector) {
        return error;
    }
    return ToolError(error.Code(),
                     FormatText("%s (bank %s, sector %s: 0x%08X-0x%08X)", error.what(), sector->sBank.c_str(),
                                sector->sNumber.c_str(), sector->uiStartAddress,
                                static_cast<uint32_t>(sector->uiStartAddress + sector->uiLength - 1)));
}

}  // namespace flashkit
