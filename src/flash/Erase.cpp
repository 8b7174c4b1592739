// Sector erase with "erasew.alg": the sectors the user ticked or that the user's address ranges touch
// (Erase), the sectors one block of program data touches, each once per write cycle (SectorErase), and the
// reading of the user's range option into address ranges.
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "config/DecimalNumber.h"
#include "flash/RangeText.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint32_t kEraseFlags = 0x80;

// Sectors of another type are passed over without an error, in Erase as well as in SectorErase.
bool IsErasable(const FlashSector& sector) {
    return sector.sType == "Flash";
}

// [start, end) meets the inclusive range [low, high]. An empty block (start == end) meets nothing, so that a
// write of no bytes erases no sector.
bool Meets(uint32_t start, uint32_t end, uint32_t low, uint32_t high) {
    // The first case takes a block that starts below the range and reaches into it, the second a
    // block that starts inside it. As end is exclusive, [0x1000, 0x2000) does not meet [0x2000,
    // 0x2FFF], while [0x1000, 0x2001) does.
    return start != end && ((start < low && low < end) || (low <= start && start <= high));
}

// A bank has two address ranges, and a block that meets either one counts as touching it.
bool BlockTouchesBank(uint32_t start, uint32_t end, const FlashBank& bank) {
    return Meets(start, end, bank.uiStartAddress, bank.uiEndAddress) ||
           Meets(start, end, bank.uiCorrectionStartAddress, bank.uiCorrectionEndAddress);
}

// Sectors store a start and a length, but Meets wants an inclusive upper bound, so LastAddressOf
// converts both ranges first.
bool BlockTouchesSector(uint32_t start, uint32_t end, const FlashSector& sector) {
    return Meets(start, end, sector.uiStartAddress, LastAddressOf(sector.uiStartAddress, sector.uiLength)) ||
           Meets(start, end, sector.uiCorrectionStartAddress,
                 LastAddressOf(sector.uiCorrectionStartAddress, sector.uiCorrectionLength));
}

// The bank is compared along with the number, so equal sector numbers in different banks stay
// distinct.
bool IsErasedAlready(const std::vector<FlashSector>& erased, const FlashSector& sector) {
    for (const FlashSector& done : erased) {
        if (done.sBank == sector.sBank && done.sNumber == sector.sNumber) {
            return true;
        }
    }
    return false;
}

// One run of "erasew.alg" for `sector` with the control register of `bank`; true when it reports success.
bool EraseSector(FlashTolvaric& device, RunContext& context, const FlashBank& bank,
                 const FlashSector& sector) {
    const std::vector<uint32_t> words = {sector.uiStartAddress,
                                         sector.uiLength,
                                         bank.uiControlRegister,
                                         ParseUnsignedDecimal(sector.sBank),
                                         device.m_uiPllFrequency >> 1,
                                         0,
                                         ParseUnsignedDecimal(sector.sNumber),
                                         kEraseFlags};
    const AlgorithmRun run{tolvaric::kEraseAlgorithm, true, true, words,
                           "Erasing Flash Bank " + sector.sBank + ", Sector " + sector.sNumber};
    return device.ReadStatusWord(device.RunSequence(context, run), 0) == TOLVARIC_STATUS_DONE;
}

// The pointer refers into m_vBanks and the index into m_vSectors, so neither list may change while
// a selection is in use.
struct SelectedSector {
    const FlashBank* pBank;
    uint32_t uiIndex;  // position in m_vSectors
};

bool IsSelected(FlashTolvaric& device, const FlashSector& sector, bool rangeMode) {
    if (rangeMode) {
        return device.SectorWithinGivenRanges(sector.uiStartAddress,
                                              LastAddressOf(sector.uiStartAddress, sector.uiLength));
    }
    return device.GetBoolPropertyOr(tolvaric::SectorPropertyName(sector.sBank, sector.sNumber), false);
}

// The erasable sectors of every bank, bank by bank, that the user's ticks or ranges select.
std::vector<SelectedSector> SelectSectors(FlashTolvaric& device, bool rangeMode) {
    // Going through the banks first pairs each sector with the bank whose control register its
    // erase needs. A sector whose bank is not in m_vBanks is never selected.
    std::vector<SelectedSector> selected;
    for (const FlashBank& bank : device.m_vBanks) {
        for (uint32_t i = 0; i < device.m_vSectors.size(); ++i) {
            const FlashSector& sector = device.m_vSectors[i];
            if (sector.sBank == bank.sNumber && IsErasable(sector) && IsSelected(device, sector, rangeMode)) {
                selected.push_back(SelectedSector{&bank, i});
            }
        }
    }
    return selected;
}

}  // namespace

void FlashTolvaric::Erase(bool rangeMode) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::Erase()");
    if (rangeMode) {
        RequireCompleteRange(m_vRanges);
    } else if (GetStringProperty(tolvaric::kFlashEraseSelection) == kNecessarySectorsOnly) {
        throw std::runtime_error(
            "Selected erase option cannot be applied for a standalone erase operation. Please change your "
            "settings "
            "before continuing with the erase operation.");
    }
    ProgressGuard progress = BeginProgressGuarded("Erasing Flash");
    const uint32_t sectorCount = static_cast<uint32_t>(m_vSectors.size());
    RunContext context;
    for (const SelectedSector& selected : SelectSectors(*this, rangeMode)) {
        const FlashSector& sector = m_vSectors[selected.uiIndex];
        UpdateProgressTo(selected.uiIndex * 100 / sectorCount,
                         "Erasing Bank " + sector.sBank + ", Sector " + sector.sNumber);
        YieldToHost();
        if (!EraseSector(*this, context, *selected.pBank, sector)) {
            throw std::runtime_error("Algorithm indicated it failed to erase bank " + sector.sBank +
                                     ", sector " + sector.sNumber);
        }
    }
    progress.Release();
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::Erase()");
}

// The end address is exclusive. What was erased is remembered in m_vErasedSectors across calls, so
// consecutive data blocks can share a sector.
void FlashTolvaric::SectorErase(uint32_t start, uint32_t end) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::SectorErase(0x%08X, 0x%08X)", start, end);
    RunContext context;
    for (const FlashBank& bank : m_vBanks) {
        // This test also gates the sector tests below: a sector is not considered unless the block
        // meets one of its bank's ranges.
        if (!BlockTouchesBank(start, end, bank)) {
            continue;
        }
        // Each sector is erased with its own bank's control register, in that bank's pass.
        for (const FlashSector& sector : m_vSectors) {
            // The last condition protects data: erasing a sector again for a later block would
            // wipe what an earlier block had already written there.
            if (sector.sBank != bank.sNumber || !IsErasable(sector) ||
                !BlockTouchesSector(start, end, sector) || IsErasedAlready(m_vErasedSectors, sector)) {
                continue;
            }
            if (!EraseSector(*this, context, bank, sector)) {
                throw std::runtime_error("Algorithm indicated it failed to erase sector");
            }
            // Recorded only after success, so a sector whose erase failed is tried again if
            // another block touches it.
            m_vErasedSectors.push_back(sector);
        }
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::SectorErase()");
}

bool FlashTolvaric::IsRangeOptionEnabled() {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::IsRangeOptionEnabled()");
    const bool on = GetBoolProperty(tolvaric::kFlashRangeToggle);
    if (on && m_vRanges.empty()) {
        const std::string text = GetStringProperty(tolvaric::kFlashRangeAddr);
        if (IsVerboseMode()) {
            ShowMessage("Using Range Mode with the following range(s): " + text);
        }
        m_vRanges = ParseRangeText(text);
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::IsRangeOptionEnabled() = %u", on ? 1u : 0u);
    return on;
}

bool FlashTolvaric::SectorWithinGivenRanges(uint32_t first, uint32_t last) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::SectorWithinGivenRanges(0x%08X, 0x%08X)", first, last);
    for (const AddressRange& range : m_vRanges) {
        if ((range.uiLow <= first && first <= range.uiHigh) ||
            (range.uiLow <= last && last <= range.uiHigh)) {
            TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::SectorWithinGivenRanges() = true");
            return true;
        }
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::SectorWithinGivenRanges() = false");
    return false;
}
