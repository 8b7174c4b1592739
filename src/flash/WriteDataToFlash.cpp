// The path of the host's writes to flash: once per write cycle the device is initialised, the flash is erased
// as the erase option says, and each block is programmed piece by piece, cut by the user's address ranges and
// at the ends of the flash banks. The host gets a Yield after every step.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/TextFormat.h"
#include "config/AddressArea.h"
#include "flash/RangeText.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

// A block must end within the 32-bit address space; one that wraps round to low addresses describes no flash.
void RefuseWrappingBlock(uint32_t address, uint32_t length) {
    if (uint64_t{address} + length > kAddressSpaceEnd) {
        throw std::runtime_error(FormatText(
            "Cannot write 0x%08X bytes at address 0x%08X: the block runs past the end of the address space",
            length, address));
    }
}

// The last address of the area of `bank` that holds `address`: its main or its correction range, or one of
// its OTP areas (or their correction areas).
uint32_t EndOfBankAreaHolding(const FlashTolvaric& device, const FlashBank& bank, uint32_t address) {
    if (InRange(address, bank.uiStartAddress, bank.uiEndAddress)) {
        return bank.uiEndAddress;
    }
    if (InRange(address, bank.uiCorrectionStartAddress, bank.uiCorrectionEndAddress)) {
        return bank.uiCorrectionEndAddress;
    }
    for (const FlashSector& area : device.m_vSectors) {
        if (area.sType != "Otp" || area.sBank != bank.sNumber) {
            continue;
        }
        if (InArea(address, area.uiStartAddress, area.uiLength)) {
            return area.uiStartAddress + (area.uiLength - 1);
        }
        if (InArea(address, area.uiCorrectionStartAddress, area.uiCorrectionLength)) {
            return area.uiCorrectionStartAddress + (area.uiCorrectionLength - 1);
        }
    }
    throw std::logic_error(
        FormatText("Flash bank %s does not hold the address 0x%08X", bank.sNumber.c_str(), address));
}

struct Piece {
    uint32_t uiOffset;  // from the start of the block
    uint32_t uiLength;
};

// Cuts the block where the bank areas holding its bytes end: each piece runs from its first address to the
// end of the area that holds it, whatever the banks' numbers, so that no byte is left out. The whole cut is
// made before anything is programmed, so that a byte outside every bank fails the write before any piece of
// it.
std::vector<Piece> CutAtBankAreas(FlashTolvaric& device, uint32_t address, uint32_t length) {
    std::vector<Piece> pieces;
    uint32_t offset = 0;
    while (offset < length) {
        const uint32_t current = address + offset;
        const uint32_t end = EndOfBankAreaHolding(device, device.LookUpBankInfo(current), current);
        const uint64_t toEnd = uint64_t{end} - current + 1;
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(length - offset, toEnd));
        pieces.push_back(Piece{offset, piece});
        offset += piece;
    }
    return pieces;
}

}  // namespace

void FlashTolvaric::WriteDataToFlash(const unsigned char* data, uint32_t address, uint32_t length,
                                     uint16_t page) {
    RefuseWrappingBlock(address, length);
    const bool verifyOnly = GetBoolPropertyOr(tolvaric::kFlashProgramVerifyOnly, false);
    if (m_vRanges.empty() && !IsRangeOptionEnabled()) {
        WriteDataToFlashInternal(data, address, length, page, false, verifyOnly);
        return;
    }
    RequireCompleteRange(m_vRanges);
    // Range mode: only the bytes inside the user's ranges are written. The block does not wrap, so its last
    // address is taken in 64 bits, which also keeps an empty block at address 0 empty.
    const int64_t last = int64_t{address} + length - 1;
    for (const AddressRange& range : m_vRanges) {
        if (range.uiLow <= address && range.uiHigh >= last) {
            WriteDataToFlashInternal(data, address, length, page, true, verifyOnly);
            return;
        }
        if (range.uiLow <= last && range.uiHigh >= address) {
            const uint32_t first = std::max(range.uiLow, address);
            const uint32_t end = static_cast<uint32_t>(std::min<int64_t>(range.uiHigh, last));
            WriteDataToFlashInternal(data + (first - address), first, end - first + 1, page, true,
                                     verifyOnly);
        }
    }
}

void FlashTolvaric::WriteDataToFlashInternal(const unsigned char* data, uint32_t address, uint32_t length,
                                             uint16_t page, bool rangeMode, bool verifyOnly) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::WriteDataToFlashInternal(%p,0x%08X,0x%08X,%d,%u)",
                   static_cast<const void*>(data), address, length,
                   static_cast<int>(static_cast<int16_t>(page)), verifyOnly ? 1u : 0u);
    RefuseWrappingBlock(address, length);
    if (!m_bDeviceInitialized) {
        InitializeDevice();
        m_bDeviceInitialized = true;
        YieldToHost();
    }
    if (!m_bFlashErased && !verifyOnly) {
        if (!rangeMode && GetStringProperty(tolvaric::kFlashEraseSelection) == kNecessarySectorsOnly) {
            SectorErase(address, address + length);
        } else {
            Erase(!m_vRanges.empty());
            m_bFlashErased = true;
        }
        YieldToHost();
    }
    // The block's first and last byte must lie in a bank, asked in this order, so that a block running past
    // the last bank names its own last address; the cut by address then finds the pieces.
    LookUpBankInfo(address);
    LookUpBankInfo(LastAddressOf(address, length));
    for (const Piece& piece : CutAtBankAreas(*this, address, length)) {
        Program(data + piece.uiOffset, address + piece.uiOffset, static_cast<int32_t>(piece.uiLength), page,
                verifyOnly);
        YieldToHost();
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::WriteDataToFlashInternal()");
}
