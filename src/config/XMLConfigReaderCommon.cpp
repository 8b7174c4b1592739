// The parameters every part of a device shares: init registers and code, RAM, profiling limits.
#include <boost/lexical_cast.hpp>

#include "config/DomAccess.h"
#include "config/XMLConfigReader.h"

// Both vectors are appended to, not cleared. A missing InitCode element gives false although the
// registers found before it have already been added.
bool XMLConfigReader::ReadInitialization(std::vector<InitRegister>& registers,
                                         std::vector<std::string>& code) {
    const xercesc::DOMElement* initialization =
        FollowChain(m_pRootElement, {"CommonParameters", "Initialization"});
    if (initialization == nullptr) {
        return false;
    }
    for (const xercesc::DOMElement* entry : AllBelow(initialization, "InitRegisters")) {
        registers.push_back({HexAttribute(entry, "Register"), HexAttribute(entry, "Value")});
    }
    const xercesc::DOMElement* initCode = FirstBelow(initialization, "InitCode");
    if (initCode == nullptr) {
        return false;
    }
    for (const xercesc::DOMElement* line : AllBelow(initCode, "Code")) {
        // A Code element without any child node adds no line, so the number of lines can be
        // smaller than the number of elements.
        if (const xercesc::DOMNode* text = line->getFirstChild()) {
            code.push_back(NarrowText(text->getNodeValue()));
        }
    }
    return true;
}

// The path passes through two nested Ram elements, and the attributes are on the inner one. When
// that is missing, ram stays untouched; when only its Correction is missing, the result is false
// but type, start address and length are already stored.
bool XMLConfigReader::ReadRam(RamInfo& ram) {
    const xercesc::DOMElement* inner =
        FollowChain(m_pRootElement, {"CommonParameters", "MemoryMap", "Ram", "Ram"});
    if (inner == nullptr) {
        return false;
    }
    ram.sType = TextAttribute(inner, "Type");
    ram.uiStartAddress = HexAttribute(inner, "StartAddress");
    ram.uiLength = HexAttribute(inner, "Length");
    const xercesc::DOMElement* correction = FirstBelow(inner, "Correction");
    if (correction == nullptr) {
        return false;
    }
    ram.sCorrectionType = TextAttribute(correction, "Type");
    ram.uiCorrectionStartAddress = HexAttribute(correction, "StartAddress");
    ram.uiCorrectionLength = HexAttribute(correction, "Length");
    return true;
}

bool XMLConfigReader::ReadProfilingLimits(uint16_t& vtMinimum, float& vtMean, uint16_t& bccMinimum,
                                          float& bccMean) {
    // The defaults are set before anything can fail, so the caller has usable limits even when the
    // result is false.
    vtMinimum = 18;
    vtMean = 24.0f;
    bccMinimum = 3;
    bccMean = 3.0f;
    const xercesc::DOMElement* limits = FollowChain(m_pRootElement, {"CommonParameters", "ProfilingLimits"});
    if (limits == nullptr) {
        return false;
    }
    // Each limit is stored as soon as it converts; the first text that is no number ends the reading.
    try {
        // The cast takes only a text that is a number as a whole and fits the type: " 20" and
        // "70000" both throw here. With the texts "20", "25.5", "x" and "4", the limits end as 20,
        // 25.5, 3 and 3.0, because the fourth is not reached.
        vtMinimum = boost::lexical_cast<uint16_t>(TextAttribute(limits, "Vt_Min_Limit"));
        vtMean = boost::lexical_cast<float>(TextAttribute(limits, "Vt_Mean_Limit"));
        bccMinimum = boost::lexical_cast<uint16_t>(TextAttribute(limits, "Bcc_Min_Limit"));
        bccMean = boost::lexical_cast<float>(TextAttribute(limits, "Bcc_Mean_Limit"));
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
    return true;
}
