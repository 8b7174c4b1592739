#include "InfoReport.h"

#include "common/TextFormat.h"

namespace tolflash {

using flashkit::NamedFlashRange;

namespace {

std::string Hex(uint32_t value) {
    return FormatText("0x%08X", value);
}

// Turns a start and a length into an inclusive range: 0x80000000 with length 0x4000 gives
// 0x80000000-0x80003FFF. A zero length has no last address, so it becomes a dash. A range that
// reaches the top of the address space still ends in 0xFFFFFFFF, because the unsigned sum wraps to
// zero before 1 is taken off.
std::string Span(uint32_t start, uint32_t length) {
    return length == 0 ? "-" : FormatText("0x%08X-0x%08X", start, start + length - 1);
}

std::string PartOf(const DeviceDescription& description) {
    return description.sPartName.empty() ? "default" : description.sPartName;
}

std::string VersionOf(const DeviceDescription& description) {
    return FormatText("0x%04X", description.uiLibraryVersion);
}

// A flash area's or a bank's main and correction ranges, both ends inclusive.
template <typename Area>
std::string MainRange(const Area& area) {
    return Hex(area.uiStartAddress) + "-" + Hex(area.uiEndAddress);
}

template <typename Area>
std::string CorrectionRange(const Area& area) {
    return Hex(area.uiCorrectionStartAddress) + "-" + Hex(area.uiCorrectionEndAddress);
}

std::string SectorNumber(const FlashSector& sector) {
    return sector.sNumber == "-1" ? "OTP" : sector.sNumber;
}

std::string CorrectionSpan(const FlashSector& sector) {
    return sector.sCorrectionType + " " + Span(sector.uiCorrectionStartAddress, sector.uiCorrectionLength);
}

void ShowIdentification(const DeviceDescription& description, const std::string& targetName,
                        Console& console) {
    console.Line("Target:         " + targetName);
    console.Line("Core type:      " + description.sCoreType +
                 (description.bBigEndian ? " (big-endian)" : " (little-endian)"));
    console.Line("Part:           " + PartOf(description));
    console.Line("Configuration:  " + description.sConfigFile);
    console.Line("Library:        " + description.sLibrary + ", version " + VersionOf(description));
    console.Line("PLL:            " + description.sPllType + " " + description.sPllFrequency + " MHz");
    console.Line("RAM:            " + description.ram.sType + " " +
                 Span(description.ram.uiStartAddress, description.ram.uiLength) + ", correction " +
                 description.ram.sCorrectionType + " " +
                 Span(description.ram.uiCorrectionStartAddress, description.ram.uiCorrectionLength));
}

void ShowAreas(const DeviceDescription& description, Console& console) {
    console.Line("Flash areas:    name             range                  correction");
    for (const NamedFlashRange& area : description.vRanges) {
        if (area.range.bPresent) {
            console.Line(FormatText("                %-16s %-22s %s", area.sName.c_str(),
                                    MainRange(area.range).c_str(), CorrectionRange(area.range).c_str()));
        }
    }
}

void ShowBanks(const DeviceDescription& description, Console& console) {
    console.Line("Banks:          bank type   control     range                  correction");
    for (const FlashBank& bank : description.vBanks) {
        console.Line(FormatText("                %-4s %-6s %s  %-22s %s", bank.sNumber.c_str(),
                                bank.sType.c_str(), Hex(bank.uiControlRegister).c_str(),
                                MainRange(bank).c_str(), CorrectionRange(bank).c_str()));
    }
}

void ShowSectors(const DeviceDescription& description, Console& console) {
    console.Line("Sectors:        bank sector type   range                  correction");
    for (const FlashSector& sector : description.vSectors) {
        console.Line(FormatText("                %-4s %-6s %-6s %-22s %s", sector.sBank.c_str(),
                                SectorNumber(sector).c_str(), sector.sType.c_str(),
                                Span(sector.uiStartAddress, sector.uiLength).c_str(),
                                CorrectionSpan(sector).c_str()));
    }
}

toml::array AreasJson(const DeviceDescription& description) {
    toml::array areas;
    for (const NamedFlashRange& area : description.vRanges) {
        if (area.range.bPresent) {
            areas.push_back(toml::table{{"name", area.sName},
                                        {"range", MainRange(area.range)},
                                        {"correction", CorrectionRange(area.range)}});
        }
    }
    return areas;
}

toml::array BanksJson(const DeviceDescription& description) {
    toml::array banks;
    for (const FlashBank& bank : description.vBanks) {
        banks.push_back(toml::table{{"number", bank.sNumber},
                                    {"type", bank.sType},
                                    {"controlRegister", Hex(bank.uiControlRegister)},
                                    {"range", MainRange(bank)},
                                    {"correction", CorrectionRange(bank)}});
    }
    return banks;
}

toml::array SectorsJson(const DeviceDescription& description) {
    toml::array sectors;
    for (const FlashSector& sector : description.vSectors) {
        sectors.push_back(toml::table{{"bank", sector.sBank},
                                      {"sector", SectorNumber(sector)},
                                      {"type", sector.sType},
                                      {"range", Span(sector.uiStartAddress, sector.uiLength)},
                                      {"correction", CorrectionSpan(sector)}});
    }
    return sectors;
}

}  // namespace

void ShowDeviceInfo(const DeviceDescription& description, const std::string& targetName, Console& console) {
    ShowIdentification(description, targetName, console);
    ShowAreas(description, console);
    ShowBanks(description, console);
    ShowSectors(description, console);
}

void AddDeviceInfoJson(const DeviceDescription& description, const std::string& targetName,
                       toml::table& result) {
    result.insert("target", targetName);
    result.insert("coreType", description.sCoreType);
    result.insert("bigEndian", description.bBigEndian);
    result.insert("part", PartOf(description));
    result.insert("configurationFile", description.sConfigFile);
    result.insert("library", description.sLibrary);
    result.insert("libraryVersion", VersionOf(description));
    result.insert("areas", AreasJson(description));
    result.insert("banks", BanksJson(description));
    result.insert("sectors", SectorsJson(description));
}

}  // namespace tolflash
