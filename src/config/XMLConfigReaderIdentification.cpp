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
    // A candidate that could be read only in part is judged by the document element it has: when chosen, it
    // fails as the load reads it again; otherwise its fatal errors are diagnostics, like those of a candidate
    // without any document element.
    for (const std::string& file : files) {
        const ParseOutcome outcome = Parse(file, "veloBurnConfig.xsd");
        if (!outcome.bOpened) {
            continue;
        }
        if (m_pRootElement != nullptr && HexAttribute(m_pRootElement, "DeviceId") == deviceId &&
            TextAttribute(m_pRootElement, "CoreType") == coreType) {
            return file;
        }
        AddDiagnostics(outcome.vFatalErrors);
    }
    return "";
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
