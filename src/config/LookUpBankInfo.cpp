/*
 * Maps a target address to its flash bank by testing the banks in list order, so the first match
 * wins if ranges overlap. The result refers to an entry of m_vBanks and must not be held across
 * LoadConfiguration, which can rebuild that list. An address without a bank raises.
 */
#include <sstream>
#include <stdexcept>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "config/AddressArea.h"

namespace {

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
    // The sector list is searched only for addresses inside the program or data flash OTP range;
    // an "Otp" sector outside both does not lead to its bank.
    const bool inOtp = InFlashRange(m_ProgramFlashOtp, address) || InFlashRange(m_DataFlashOtp, address);
    for (FlashBank& bank : m_vBanks) {
        if (InRange(address, bank.uiStartAddress, bank.uiEndAddress) ||
            InRange(address, bank.uiCorrectionStartAddress, bank.uiCorrectionEndAddress) ||
            (inOtp && InOtpAreaOfBank(address, bank, m_vSectors))) {
            return bank;
        }
    }
    std::ostringstream text;
    text << "The address " << std::showbase << std::hex << address << " does not map to a valid Flash Bank";
    throw std::runtime_error(text.str());
}
