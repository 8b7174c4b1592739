// Blank check with "blankw.alg": one address range inside one bank per run; whole banks, or the user's ranges
// cut at bank boundaries.
#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/TextFormat.h"
#include "config/DecimalNumber.h"
#include "flash/RangeText.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/FlashFailureTexts.h"

namespace {

constexpr uint32_t kResultBlockLength = 12;  // address, actual and expected value

// One run for the inclusive piece [first, last] of `range` that lies in `bank`. Each piece must be an
// ascending part of its range: otherwise its length would run past 0xFFFFFFFF, or it would reach outside the
// range, and the algorithm would check memory the range does not describe (a range written high to low, one
// starting in a correction or OTP area that goes on into the next bank, a bank ending at 0xFFFFFFFF). Such a
// piece is refused before it is checked.
void CheckPiece(FlashTolvaric& device, const AddressRange& range, uint32_t first, uint32_t last,
                const FlashBank& bank) {
    if (last < first || first < range.uiLow || last > range.uiHigh) {
        throw std::runtime_error(FormatText(
            "Cannot blank check the address range 0x%08X-0x%08X: it does not map onto the flash banks "
            "in ascending order",
            range.uiLow, range.uiHigh));
    }
    device.BlankCheckByMemoryRange(first, last - first + 1, bank.uiControlRegister,
                                   ParseUnsignedDecimal(bank.sNumber));
}

// Cuts `range` at bank ends: from its low address to the end of its bank, then each following bank from its
// start, up to the bank that holds the high address.
void CheckRange(FlashTolvaric& device, const AddressRange& range) {
    const FlashBank* current = &device.LookUpBankInfo(range.uiLow);
    const FlashBank& last = device.LookUpBankInfo(range.uiHigh);
    uint32_t start = range.uiLow;
    while (current->sNumber != last.sNumber) {
        CheckPiece(device, range, start, current->uiEndAddress, *current);
        current = &device.LookUpBankInfo(current->uiEndAddress + 1);
        start = current->uiStartAddress;
    }
    CheckPiece(device, range, start, range.uiHigh, *current);
}

}  // namespace

void FlashTolvaric::BlankCheckByMemoryRange(uint32_t start, uint32_t length, uint32_t controlRegister,
                                            uint32_t bankNumber) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::BlankCheckByMemoryRange(0x%08X, 0x%08X, 0x%08X, %u)", start,
                   length, controlRegister, bankNumber);
    if (IsVerboseMode()) {
        ShowMessage(FormatText("Perform Blank Check at address 0x%08X of length 0x%08X", start, length));
    }
    RunContext context;
    const AlgorithmRun run{tolvaric::kBlankCheckAlgorithm,
                           false,
                           true,
                           {start, length, controlRegister, bankNumber, m_uiPllFrequency >> 1},
                           ""};
    if (ReadStatusWord(RunSequence(context, run), 0) != TOLVARIC_STATUS_DONE) {
        const uint32_t result = GetSymbolArea("_presult", "The result block", kResultBlockLength);
        uint32_t address = 0;
        uint32_t actual = 0;
        uint32_t expected = 0;
        ReadTargetWord(result, address, 2, 0);
        ReadTargetWord(result + 4, actual, 2, 0);
        ReadTargetWord(result + 8, expected, 2, 0);
        throw std::runtime_error(
            tolvaric::kBlankCheckFailedText +
            FormatText("0x%08X; expected 0x%08X, actual 0x%08X", address, expected, actual));
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::BlankCheckByMemoryRange()");
}

void FlashTolvaric::BlankCheck(bool rangeMode) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::BlankCheck()");
    if (rangeMode) {
        RequireCompleteRange(m_vRanges);
        for (const AddressRange& range : m_vRanges) {
            CheckRange(*this, range);
        }
    } else {
        for (const FlashBank& bank : m_vBanks) {
            CheckPiece(*this, AddressRange{bank.uiStartAddress, bank.uiEndAddress}, bank.uiStartAddress,
                       bank.uiEndAddress, bank);
        }
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::BlankCheck()");
}
