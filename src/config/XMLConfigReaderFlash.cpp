// The parameters of one part: PLL frequency, flash ranges, banks with their sectors and OTP areas.
#include <limits>

#include "config/DomAccess.h"
#include "config/XMLConfigReader.h"

namespace {

// The four addresses of a range, from the attributes `prefix` + "StartAddress" and so on; the present mark is
// set last.
void ReadRange(const xercesc::DOMElement* element, const std::string& prefix, FlashRange& range) {
    // An empty prefix reads "StartAddress" and the prefix "Otp" reads "OtpStartAddress", so one
    // element can carry two ranges.
    range.uiStartAddress = HexAttribute(element, (prefix + "StartAddress").c_str());
    range.uiEndAddress = HexAttribute(element, (prefix + "EndAddress").c_str());
    range.uiCorrectionStartAddress = HexAttribute(element, (prefix + "CorrectionStartAddress").c_str());
    range.uiCorrectionEndAddress = HexAttribute(element, (prefix + "CorrectionEndAddress").c_str());
    range.bPresent = true;
}

// A range element and the OTP range that must accompany it; false when the OTP range is missing.
bool ReadRangeWithOtp(const xercesc::DOMElement* flash, const xercesc::DOMElement* main, const char* otpName,
                      FlashRange& range, FlashRange& otpRange) {
    // The main range is filled and marked present before the OTP element is looked up, so a false
    // result leaves range set and otpRange as it was.
    ReadRange(main, "", range);
    const xercesc::DOMElement* otp = FirstBelow(flash, otpName);
    if (otp == nullptr) {
        return false;
    }
    ReadRange(otp, "", otpRange);
    return true;
}

// The operating frequency as a whole number, truncated; a garbled text too large for 32 bits saturates.
uint32_t WholeFrequency(double frequency) {
    // Converting a double beyond the range of the integer type is undefined, so the limit is
    // tested before the cast. 80.9 gives 80, and 5000000000 gives 4294967295.
    constexpr double kLimit = std::numeric_limits<uint32_t>::max();
    return frequency >= kLimit ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(frequency);
}

// A sector or OTP area with its correction area; false (nothing appended) without a Correction element.
bool AppendArea(const xercesc::DOMElement* area, const std::string& bank, const std::string& number,
                std::vector<FlashSector>& sectors) {
    // Checked before anything is built, so the list never receives an entry without its correction
    // area.
    const xercesc::DOMElement* correction = FirstBelow(area, "Correction");
    if (correction == nullptr) {
        return false;
    }
    FlashSector sector;
    sector.sBank = bank;
    sector.sNumber = number;
    sector.sType = TextAttribute(area, "Type");
    sector.uiStartAddress = HexAttribute(area, "StartAddress");
    sector.uiLength = HexAttribute(area, "Length");
    sector.sCorrectionType = TextAttribute(correction, "Type");
    sector.uiCorrectionStartAddress = HexAttribute(correction, "StartAddress");
    sector.uiCorrectionLength = HexAttribute(correction, "Length");
    sectors.push_back(std::move(sector));
    return true;
}

}  // namespace

xercesc::DOMElement* XMLConfigReader::FindPartElement(uint32_t partIndex) const {
    if (m_pRootElement == nullptr) {
        return nullptr;
    }
    if (partIndex == kNoPartIndex) {
        return FirstBelow(m_pRootElement, "DefaultPart");
    }
    // The index counts the Part elements in the order of this list. One past its end gives null
    // and does not fall back to the DefaultPart.
    const std::vector<xercesc::DOMElement*> parts = AllBelow(m_pRootElement, "Part");
    return partIndex < parts.size() ? parts[partIndex] : nullptr;
}

// The outputs are filled step by step, so a false result can leave some of them written: without a
// Flash element, the three PLL outputs are already set and the ranges are untouched.
bool XMLConfigReader::ReadPartParameters(uint32_t partIndex, std::string& pllType, uint32_t& pllFrequency,
                                         std::string& pllFrequencyText, FlashRange& programFlash,
                                         FlashRange& programFlashOtp, FlashRange& dataFlash,
                                         FlashRange& dataFlashOtp) {
    const xercesc::DOMElement* part = FindPartElement(partIndex);
    const xercesc::DOMElement* parameters = FollowChain(part, {"Parameters"});
    if (parameters == nullptr) {
        return false;
    }
    // Looked up from the part itself, not from its Parameters element, which must exist all the
    // same.
    const xercesc::DOMElement* pll = FirstBelow(part, "PllFrequency");
    if (pll == nullptr) {
        return false;
    }
    // The text is kept beside the number because truncation loses the fraction: "12.5" stays
    // "12.5" here while pllFrequency becomes 12.
    pllFrequencyText = TextAttribute(pll, "Frequency");
    pllFrequency = WholeFrequency(DecimalAttribute(pll, "Frequency"));
    pllType = TextAttribute(pll, "PllType");
    const xercesc::DOMElement* flash = FollowChain(parameters, {"MemoryMap", "Flash"});
    if (flash == nullptr) {
        return false;
    }
    const xercesc::DOMElement* program = FirstBelow(flash, "ProgramFlash");
    const xercesc::DOMElement* data = FirstBelow(flash, "DataFlash");
    if (program == nullptr && data == nullptr) {
        // Layouts without range children give the program flash and its OTP range on the Flash element.
        ReadRange(flash, "", programFlash);
        ReadRange(flash, "Otp", programFlashOtp);
        // The caller's records may still be marked from an earlier read, so the marks are cleared
        // here; the addresses in them are not.
        dataFlash.bPresent = false;
        dataFlashOtp.bPresent = false;
        return true;
    }
    // A missing ProgramFlash is no failure at this point, since DataFlash then exists; both
    // program ranges stay as the caller passed them. A ProgramFlash without its OTP element ends
    // the reading before the data flash is looked at.
    if (program != nullptr &&
        !ReadRangeWithOtp(flash, program, "ProgramFlashOtp", programFlash, programFlashOtp)) {
        return false;
    }
    return data == nullptr || ReadRangeWithOtp(flash, data, "DataFlashOtp", dataFlash, dataFlashOtp);
}

// Fills two flat lists, in which a sector refers to its bank by the number text in sBank. Both are
// appended to, not cleared, and a Flash element without banks still gives true.
bool XMLConfigReader::ReadBanks(uint32_t partIndex, std::vector<FlashBank>& banks,
                                std::vector<FlashSector>& sectors) {
    const xercesc::DOMElement* flash =
        FollowChain(FindPartElement(partIndex), {"Parameters", "MemoryMap", "Flash"});
    if (flash == nullptr) {
        return false;
    }
    for (const xercesc::DOMElement* element : AllBelow(flash, "Bank")) {
        FlashBank bank;
        bank.sNumber = TextAttribute(element, "Number");
        bank.sType = TextAttribute(element, "Type");
        bank.uiControlRegister = HexAttribute(element, "ControlRegister");
        bank.uiStartAddress = HexAttribute(element, "StartAddress");
        bank.uiEndAddress = HexAttribute(element, "EndAddress");
        bank.uiCorrectionStartAddress = HexAttribute(element, "CorrectionStartAddress");
        bank.uiCorrectionEndAddress = HexAttribute(element, "CorrectionEndAddress");
        // Copied rather than moved, because bank.sNumber is still needed for the sectors below.
        banks.push_back(bank);
        for (const xercesc::DOMElement* sector : AllBelow(element, "Sector")) {
            // The result is ignored on purpose of the loop: a sector without a Correction element
            // is left out, and the reading goes on with the next one.
            AppendArea(sector, bank.sNumber, TextAttribute(sector, "Number"), sectors);
        }
        for (const xercesc::DOMElement* otp : AllBelow(element, "Otp")) {
            // OTP areas share the list with the sectors and are told apart by the number "-1".
            // They follow the sectors of their own bank, so sectors "0" and "1" with one OTP area
            // give "0", "1", "-1".
            AppendArea(otp, bank.sNumber, "-1", sectors);
        }
    }
    return true;
}
