#include "boundary/FlashTolvaric.h"

#include "boundary/Trace.h"
#include "config/XMLConfigReader.h"
#include "tolvaric/PropertyNames.h"

// Only stores its arguments and ignores the reserved text; the configuration is loaded later, by
// FlashAvailable.
FlashTolvaric::FlashTolvaric(IFlashHost* host, const std::string& targetName, const std::string& cpuIsaName,
                             const std::string&)
    : m_pHost(host), m_sTargetName(targetName), m_sCpuIsaName(cpuIsaName) {}

// Defined here because the header only forward-declares XMLConfigReader, and unique_ptr needs the
// complete type to delete it.
FlashTolvaric::~FlashTolvaric() = default;

bool FlashTolvaric::FlashAvailable() {
    LoadConfiguration();
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::FlashAvailable()");
    const bool available = !m_sConfigFile.empty() && !m_sLibrary.empty();
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::FlashAvailable() = %u", available ? 1u : 0u);
    return available;
}

void FlashTolvaric::NotifyEvent(uint32_t eventCode) {
    constexpr uint32_t kKeepEraseStateEvent = 4;
    if (eventCode != kKeepEraseStateEvent) {
        m_bFlashErased = false;
        m_vErasedSectors.clear();
    }
    m_bDeviceInitialized = false;
    m_vRanges.clear();
    uint32_t memoryMap = 0;
    ReadTargetWord(kMemoryMapWordAddress, memoryMap, 2, 0);
    if (memoryMap == tolvaric::kResetAfterEventMemoryMap) {
        ResetTarget(1);
    }
}

bool FlashTolvaric::IsAddressInRanges(uint32_t address, uint32_t offset, bool correction) const {
    for (const FlashRange* range : {&m_ProgramFlash, &m_ProgramFlashOtp, &m_DataFlash, &m_DataFlashOtp}) {
        if (!range->bPresent) {
            continue;
        }
        const uint32_t low = (correction ? range->uiCorrectionStartAddress : range->uiStartAddress) + offset;
        const uint32_t high = (correction ? range->uiCorrectionEndAddress : range->uiEndAddress) + offset;
        // Both bounds are inclusive. With an offset of 0x08000000, a range from 0 to 0xFFFF
        // matches 0x08000000 to 0x0800FFFF.
        if (low <= address && address <= high) {
            return true;
        }
    }
    return false;
}

bool FlashTolvaric::IsFlashAddress(uint32_t address) {
    uint32_t memoryMap = 0;
    ReadTargetWord(kMemoryMapWordAddress, memoryMap, 2, 0);
    const uint32_t offset = memoryMap == tolvaric::kAliasedMemoryMap ? tolvaric::kAliasOffset : 0;
    if (IsAddressInRanges(address, offset, false)) {
        return true;
    }
    if (GetBoolPropertyOr(tolvaric::kFlashAutoECCSetting, false)) {
        return false;
    }
    return IsAddressInRanges(address, offset, true);
}
