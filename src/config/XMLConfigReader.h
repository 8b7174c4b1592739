// Reads the configuration tree: parses one file at a time with schema validation and reads the device
// description, library list and PLL settings from the document element of the file parsed last. Every reader
// works on that element, so the order of ParseFile and read calls matters.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigRecords.h"

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
class DOMElement;
XERCES_CPP_NAMESPACE_END

class XMLConfigReader {
  public:
    XMLConfigReader(const std::string& schemaDirectory, const std::string& configDirectory);
    ~XMLConfigReader();
    XMLConfigReader(const XMLConfigReader&) = delete;
    XMLConfigReader& operator=(const XMLConfigReader&) = delete;

    // Parses configDirectory + file validated against schemaDirectory + schema. Returns "" once the file was
    // opened and parsed (validation problems included), else the text naming the missing file.
    std::string ParseFile(const std::string& file, const std::string& schema);
    // What the error handler recorded during the last parse ("" for a clean parse).
    const std::string& LastParseMessages() const { return m_sParseMessages; }

    // An attribute of the current document element; nullopt when there is no document element.
    std::optional<std::string> RootAttribute(const char* name) const;

    bool ReadLibraryVersion(const std::string& library, uint32_t& version);
    std::string FindDeviceFile(uint32_t deviceId, const std::string& coreType);

    bool ReadParts(std::vector<PartInfo>& parts);
    bool ReadInitialization(std::vector<InitRegister>& registers, std::vector<std::string>& code);
    bool ReadRam(RamInfo& ram);
    bool ReadProfilingLimits(uint16_t& vtMinimum, float& vtMean, uint16_t& bccMinimum, float& bccMean);
    bool ReadPartParameters(uint32_t partIndex, std::string& pllType, uint32_t& pllFrequency,
                            std::string& pllFrequencyText, FlashRange& programFlash,
                            FlashRange& programFlashOtp, FlashRange& dataFlash, FlashRange& dataFlashOtp);
    bool ReadBanks(uint32_t partIndex, std::vector<FlashBank>& banks, std::vector<FlashSector>& sectors);

    bool ReadPllControl(std::string crystal, uint32_t& pllCtl1, uint32_t& pllCtl2);

  private:
    void ConfigureParser(const std::string& schema);
    // The Part element at `partIndex`, or the DefaultPart for kNoPartIndex; null when there is none.
    xercesc::DOMElement* FindPartElement(uint32_t partIndex) const;

    std::unique_ptr<xercesc::XercesDOMParser> m_pParser;
    std::string m_sSchemaDirectory;
    std::string m_sConfigDirectory;
    xercesc::DOMElement* m_pRootElement = nullptr;  // owned by the parser's current document
    std::string m_sParseMessages;
};
