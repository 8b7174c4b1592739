// The choice of the device description file and the part variants it lists.
#include "config/DomAccess.h"
#include "config/XMLConfigReader.h"

std::vector<std::string> XMLConfigReader::ListedDeviceFiles() const {
    const xercesc::DOMElement* devices =
        m_pRootElement != nullptr ? FirstBelow(m_pRootElement, "Devices") : nullptr;
    std::vector<std::string> files;
    if (devices != nullptr) {
        for (const xercesc::DOMElement* include : AllBelow(devices, "xi:include")) {
            files.push_back(TextAttribute(include, "href"));
        }
    }
    return files;
}

std::string XMLConfigReader::FindDeviceFile(uint32_t deviceId, const std::string& coreType) {
    // The names are taken out first: each parse below releases the document that holds the list.
    const std::vector<std::string> files = ListedDeviceFiles();
    // The document element decides, and nothing after it could change the decision, so a candidate is read no
    // further: the load reads the chosen file in full afterwards, and a chosen file that is broken later
    // fails there. The fatal errors of a candidate not chosen are noted with its other problems.
    for (const std::string& file : files) {
        const ParseOutcome judged = Noted(Parse(file, "veloBurnConfig.xsd", Extent::kDocumentElement));
        if (!judged.bOpened) {
            continue;
        }
        if (DescribesDevice(deviceId, coreType)) {
            return file;
        }
        AddDiagnostics(judged.vFatalErrors);
    }
    return "";
}

bool XMLConfigReader::DescribesDevice(uint32_t deviceId, const std::string& coreType) const {
    return m_pRootElement != nullptr && HexAttribute(m_pRootElement, "DeviceId") == deviceId &&
           TextAttribute(m_pRootElement, "CoreType") == coreType;
}

bool XMLConfigReader::ReadParts(std::vector<PartInfo>& parts) {
    if (m_pRootElement == nullptr) {
        return false;
    }
    uint32_t index = 0;
    for (const xercesc::DOMElement* element : AllBelow(m_pRootElement, "Part")) {
        PartInfo part;
        part.uiIndex = index++;
        part.sName = TextAttribute(element, "Name");
        for (const xercesc::DOMElement* test : AllBelow(element, "RegisterId")) {
            part.vRegisterIds.push_back(
                {HexAttribute(test, "Address"), HexAttribute(test, "Value"), HexAttribute(test, "Mask")});
        }
        parts.push_back(std::move(part));
    }
    return true;
}
