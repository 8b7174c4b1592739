#include "InfoReport.h"

#include "common/TextFormat.h"

namespace tolflash {

using flashkit::NamedFlashRange;

namespace {

std::string Hex(uint32_t value) {
    return FormatText("0x%08X", value);
}

std::string Span(uint32_t start, uint32_t length) {
    return length == 0 ? "-" : FormatText("0x%08X-0x%08X", start, start + length - 1);
}

void ReportIdentification(const DeviceDescription& description, const std::string& targetName,
                          Console& console, toml::table& result) {
    const std::string part = description.sPartName.empty() ? "default" : description.sPartName;
    const std::string version = FormatText("0x%04X", description.uiLibraryVersion);
    console.Line("Target:         " + targetName);
    console.Line("Core type:      " + description.sCoreType +
                 (description.bBigEndian ? " (big-endian)" : " (little-endian)"));
    console.Line("Part:           " + part);
    console.Line("Configuration:  " + description.sConfigFile);
    console.Line("Library:        " + description.sLibrary + ", version " + version);
    console.Line("PLL:            " + description.sPllType + " " + description.sPllFrequency + " MHz");
    console.Line("RAM:            " + description.ram.sType + " " +
                 Span(description.ram.uiStartAddress, description.ram.uiLength) + ", correction " +
                 description.ram.sCorrectionType + " " +
                 Span(description.ram.uiCorrectionStartAddress, description.ram.uiCorrectionLength));
    result.insert("target", targetName);
    result.insert("coreType", description.sCoreType);
    result.insert("bigEndian", description.bBigEndian);
    result.insert("part", part);
    result.insert("configurationFile", description.sConfigFile);
    result.insert("library", description.sLibrary);
    result.insert("libraryVersion", version);
}

void ReportAreas(const DeviceDescription& description, Console& console, toml::table& result) {
    console.Line("Flash areas:    name             range                  correction");
    toml::array areas;
    for (const NamedFlashRange& area : description.vRanges) {
        if (!area.range.bPresent) {
            continue;
        }
        const FlashRange& range = area.range;
        const std::string main = Hex(range.uiStartAddress) + "-" + Hex(range.uiEndAddress);
        const std::string correction =
            Hex(range.uiCorrectionStartAddress) + "-" + Hex(range.uiCorrectionEndAddress);
        console.Line(FormatText("                %-16s %-22s %s", area.sName.c_str(), main.c_str(),
                                correction.c_str()));
        areas.push_back(toml::table{{"name", area.sName}, {"range", main}, {"correction", correction}});
    }
    result.insert("areas", std::move(areas));
}

void ReportBanks(const DeviceDescription& description, Console& console, toml::table& result) {
    console.Line("Banks:          bank type   control     range                  correction");
    toml::array banks;
    for (const FlashBank& bank : description.vBanks) {
        const std::string main = Hex(bank.uiStartAddress) + "-" + Hex(bank.uiEndAddress);
        const std::string correction =
            Hex(bank.uiCorrectionStartAddress) + "-" + Hex(bank.uiCorrectionEndAddress);
        console.Line(FormatText("                %-4s %-6s %s  %-22s %s", bank.sNumber.c_str(),
                                bank.sType.c_str(), Hex(bank.uiControlRegister).c_str(), main.c_str(),
                                correction.c_str()));
        banks.push_back(toml::table{{"number", bank.sNumber},
                                    {"type", bank.sType},
                                    {"controlRegister", Hex(bank.uiControlRegister)},
                                    {"range", main},
                                    {"correction", correction}});
    }
    result.insert("banks", std::move(banks));
}

void ReportSectors(const DeviceDescription& description, Console& console, toml::table& result) {
    console.Line("Sectors:        bank sector type   range                  correction");
    toml::array sectors;
    for (const FlashSector& sector : description.vSectors) {
        const std::string number = sector.sNumber == "-1" ? "OTP" : sector.sNumber;
        const std::string main = Span(sector.uiStartAddress, sector.uiLength);
        const std::string correction =
            sector.sCorrectionType + " " + Span(sector.uiCorrectionStartAddress, sector.uiCorrectionLength);
        console.Line(FormatText("                %-4s %-6s %-6s %-22s %s", sector.sBank.c_str(),
                                number.c_str(), sector.sType.c_str(), main.c_str(), correction.c_str()));
        sectors.push_back(toml::table{{"bank", sector.sBank},
                                      {"sector", number},
                                      {"type", sector.sType},
                                      {"range", main},
                                      {"correction", correction}});
    }
    result.insert("sectors", std::move(sectors));
}

}  // namespace

void ReportDeviceInfo(const DeviceDescription& description, const std::string& targetName, Console& console,
                      toml::table& result) {
    ReportIdentification(description, targetName, console, result);
    ReportAreas(description, console, result);
    ReportBanks(description, console, result);
    ReportSectors(description, console, result);
}

}  // namespace tolflash
