#include <sstream>
#include <stdexcept>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"

namespace {

bool Within(uint32_t address, uint32_t first, uint32_t last) {
    return first <= address && address <= last;
}

// An area of `length` bytes from `start`; an empty area holds nothing.
bool InArea(uint32_t address, uint32_t start, uint32_t length) {
    return address >= start && address - start < length;
}

bool InOtpRange(uint32_t address, const FlashRange& range) {
    return range.bPresent && (Within(address, range.uiStartAddress, range.uiEndAddress) ||
                              Within(address, range.uiCorrectionStartAddress, range.uiCorrectionEndAddress));
}

bool InOtpAreaOfBank(uint32_t address, const FlashBank& bank, const std::vector<FlashSector>& sectors) {
    for (const FlashSector& area : sectors) {
        if (area.sType == "Otp" && area.sBank == bank.sNumber &&
            (InArea(address, area.uiStartAddress, area.uiLength) ||
             InArea(address, area.uiCorrectionStartAddress, area.uiCorrectionLength))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The bank that holds the address in its own or correction range, or in one of its OTP areas.
FlashBank& FlashTolvaric::LookUpBankInfo(uint32_t address) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::LookUpBankInfo(0x%08X)", address);
    const bool inOtp = InOtpRange(address, m_ProgramFlashOtp) || InOtpRange(address, m_DataFlashOtp);
    for (FlashBank& bank : m_vBanks) {
        if (Within(address, bank.uiStartAddress, bank.uiEndAddress) ||
            Within(address, bank.uiCorrectionStartAddress, bank.uiCorrectionEndAddress) ||
            (inOtp && InOtpAreaOfBank(address, bank, m_vSectors))) {
            return bank;
        }
    }
    std::ostringstream text;
    text << "The address " << std::showbase << std::hex << address << " does not map to a valid Flash Bank";
    throw std::runtime_error(text.str());
}
