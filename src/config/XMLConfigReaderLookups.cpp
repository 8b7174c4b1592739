// Look-ups by name in the library list and in a PLL settings file.
#include "config/DomAccess.h"
#include "config/XMLConfigReader.h"

// Searches the document the reader holds at the moment, so the library list must be the one parsed
// last; on false, `version` keeps its old value.
bool XMLConfigReader::ReadLibraryVersion(const std::string& library, uint32_t& version) {
    if (m_pRootElement == nullptr) {
        return false;
    }
    const xercesc::DOMElement* entry = FirstWithAttribute(m_pRootElement, "Library", "Name", library);
    if (entry == nullptr) {
        return false;
    }
    version = HexAttribute(entry, "Version");
    return true;
}

// Appends without clearing `libraries`; true with nothing added means the document has no Library
// entry, false that there is no document.
bool XMLConfigReader::ReadLibraries(std::vector<LibraryInfo>& libraries) {
    if (m_pRootElement == nullptr) {
        return false;
    }
    for (const xercesc::DOMElement* entry : AllBelow(m_pRootElement, "Library")) {
        libraries.push_back({TextAttribute(entry, "Name"), HexAttribute(entry, "Version")});
    }
    return true;
}

// Both outputs are set together or, on false, both left as they were.
bool XMLConfigReader::ReadPllControl(std::string crystal, uint32_t& pllCtl1, uint32_t& pllCtl2) {
    if (m_pRootElement == nullptr) {
        return false;
    }
    const xercesc::DOMElement* entry = FirstWithAttribute(m_pRootElement, "Xtal", "Frequency", crystal);
    if (entry == nullptr) {
        return false;
    }
    pllCtl1 = HexAttribute(entry, "pllCtl1");
    pllCtl2 = HexAttribute(entry, "pllCtl2");
    return true;
}
