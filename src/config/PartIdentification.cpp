/*
 * Works out what target is connected by reading its registers and memory, and leaves the results
 * in members of the FlashTolvaric object. IdentifyCoreType turns the ISA name already stored there
 * into a core type, which ChooseDeviceFile combines with the identifier word to find the
 * description file. ParsePartInformation then needs m_vParts to be filled, since it runs the
 * register tests of those parts against the target.
 */
#include "config/PartIdentification.h"

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "config/XMLConfigReader.h"

namespace {

// With anyByteOrder set, bigEndian plays no part in the match.
struct CoreTypeRow {
    const char* cpuIsaName;
    bool anyByteOrder;
    bool bigEndian;
    const char* coreType;
};

constexpr CoreTypeRow kCoreTypes[] = {
    {"XR4ISA", false, true, "R4_BigEndian"}, {"XR4ISA", false, false, "R4_LittleEndian"},
    {"XM3ISA", false, true, "M3_BigEndian"}, {"XM3ISA", false, false, "M3_LittleEndian"},
    {"XDSPISA", true, false, "Qa3v"},
};

// Every identification test of the part holds on the target; the first failing test ends the reading.
bool PartMatches(FlashTolvaric& device, const PartInfo& part) {
    for (const RegisterIdEntry& test : part.vRegisterIds) {
        TOLVARIC_TRACE(kTraceInfo, "Current RegId info to match (address,value,mask): 0x%08X, 0x%08X, 0x%08X",
                       test.uiAddress, test.uiValue, test.uiMask);
        uint32_t word = 0;
        device.ReadTargetWord(test.uiAddress, word, 2, 0);
        TOLVARIC_TRACE(kTraceInfo, "Current read value from target: 0x%08X", word);
        // Both sides are masked, so value bits outside the mask do not count: with mask 0xFF00, a
        // read 0x12AB matches the value 0x1200.
        if ((word & test.uiMask) != (test.uiValue & test.uiMask)) {
            return false;
        }
    }
    // A part without tests must not match, or it would fit every target and hide the parts after
    // it.
    return !part.vRegisterIds.empty();
}

}  // namespace

uint32_t DeviceIdentifierFromWord(uint32_t raw) {
    if ((raw & 0x18000u) != 0) {
        return raw & 0xFFFFFF07u;
    }
    // 0x00020000 gives 1; the mask drops bit 31, which the shift leaves in place.
    return (raw >> 17) & 0x3FFFu;
}

void IdentifyCoreType(FlashTolvaric& device) {
    // An ISA other than XR4ISA keeps this value without a register read, so XM3ISA becomes
    // M3_BigEndian.
    device.m_bBigEndian = true;
    if (device.m_sCpuIsaName == "XR4ISA") {
        device.m_bBigEndian =
            (device.ReadTargetRegister(tolvaric::kStatusRegisterId) & tolvaric::kBigEndianStatusBit) != 0;
    }
    device.m_sCoreType = device.CoreTypeLookup(device.m_sCpuIsaName, device.m_bBigEndian);
}

void ChooseDeviceFile(FlashTolvaric& device, XMLConfigReader& reader) {
    uint32_t raw = 0;
    device.ReadTargetWord(kDeviceIdAddress, raw, 2, 0);
    const uint32_t deviceId = DeviceIdentifierFromWord(raw);
    TOLVARIC_TRACE(kTraceInfo, "Device ID: 0x%08X", deviceId);
    device.m_sConfigFile = reader.FindDeviceFile(deviceId, device.m_sCoreType);
    TOLVARIC_TRACE(kTraceInfo, "Configuration XML file to use: %s", device.m_sConfigFile.c_str());
}

std::string FlashTolvaric::CoreTypeLookup(std::string cpuIsaName, bool bigEndian) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::CoreTypeLookup(%s, %u)", cpuIsaName.c_str(),
                   bigEndian ? 1u : 0u);
    std::string coreType;
    for (const CoreTypeRow& row : kCoreTypes) {
        if (cpuIsaName == row.cpuIsaName && (row.anyByteOrder || row.bigEndian == bigEndian)) {
            coreType = row.coreType;
            break;
        }
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::CoreTypeLookup() = %s", coreType.c_str());
    return coreType;
}

void FlashTolvaric::ParsePartInformation() {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::ParsePartInformation()");
    // Reset first, so that no earlier match survives when no part fits; otherwise the first
    // fitting part in list order wins.
    m_uiPartIndex = kNoPartIndex;
    m_sPartName.clear();
    for (const PartInfo& part : m_vParts) {
        if (PartMatches(*this, part)) {
            m_uiPartIndex = part.uiIndex;
            m_sPartName = part.sName;
            break;
        }
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::ParsePartInformation(), m_uiPartIndex = %u, m_sPartName = %s",
                   m_uiPartIndex, m_sPartName.c_str());
}
