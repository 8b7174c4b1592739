// The configuration load that every availability query runs: nothing is kept from one load to the next, every
// file is read and validated again and the device description is rebuilt from what the files say now.
#include <filesystem>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/Platform.h"
#include "config/PartIdentification.h"
#include "config/XMLConfigReader.h"
#include "tolvaric/PropertyNames.h"

namespace {

std::string Pieces(std::initializer_list<const char*> pieces) {
    std::string text;
    for (const char* piece : pieces) {
        text += DirectoryPiece(piece);
    }
    return text;
}

// The tree beside the install directory when it exists, else the older installation layout (unchecked).
// A status query that fails for another reason than a missing path raises.
std::string FindBaseDirectory(const std::string& installDirectory) {
    const std::string candidate = installDirectory + Pieces({"..", "..", "tolvaric", "flash"});
    if (std::filesystem::is_directory(std::filesystem::status(std::filesystem::path(candidate)))) {
        return candidate;
    }
    return installDirectory + Pieces({"..", "..", "XKTveloBurn"});
}

// Reads the chosen device description file and the library list. Returns the error text of a chosen file
// that cannot be opened or read to its end, else "".
std::string ReadDeviceDescription(FlashTolvaric& device, XMLConfigReader& reader) {
    const std::string error = reader.ParseFile(device.m_sConfigFile, "veloBurnConfig.xsd");
    if (!error.empty()) {
        return error;
    }
    device.m_bUseDAP = reader.RootAttribute("useDAP").value_or("") == "true";
    device.m_vParts.clear();
    reader.ReadParts(device.m_vParts);
    device.ParsePartInformation();
    TOLVARIC_TRACE(kTraceInfo, "Name of Part to use: %s",
                   device.m_sPartName.empty() ? "default" : device.m_sPartName.c_str());
    if (const std::optional<std::string> library = reader.RootAttribute("Library")) {
        device.m_sLibrary = *library;
    }
    device.m_vInitRegisters.clear();
    device.m_vInitCode.clear();
    reader.ReadInitialization(device.m_vInitRegisters, device.m_vInitCode);
    reader.ReadRam(device.m_Ram);
    reader.ReadProfilingLimits(device.m_usVtMinLimit, device.m_fVtMeanLimit, device.m_usBccMinLimit,
                               device.m_fBccMeanLimit);
    reader.ReadPartParameters(device.m_uiPartIndex, device.m_sPllType, device.m_uiPllFrequency,
                              device.m_sPllFrequency, device.m_ProgramFlash, device.m_ProgramFlashOtp,
                              device.m_DataFlash, device.m_DataFlashOtp);
    device.m_vBanks.clear();
    device.m_vSectors.clear();
    reader.ReadBanks(device.m_uiPartIndex, device.m_vBanks, device.m_vSectors);
    reader.ParseFileForLookUp("veloBurnLibraries.xml", "veloBurnConfig.xsd");
    reader.ReadLibraryVersion(device.m_sLibrary, device.m_uiLibraryVersion);
    return "";
}

}  // namespace

void FlashTolvaric::LoadConfiguration() {
    if (GetBoolPropertyOr(tolvaric::kFlashResetOnConnect, false)) {
        ResetTarget(1);
    }
    if (m_sTargetName.empty()) {
        return;
    }
    IdentifyCoreType(*this);
    const std::string base = FindBaseDirectory(GetInstallDirectoryText());
    m_sSchemaDirectory = base + DirectoryPiece("schemas");
    m_sConfigDirectory = base + DirectoryPiece("configs");
    m_sLibraryDirectory = base + DirectoryPiece("libraries");
    m_pConfigReader = std::make_unique<XMLConfigReader>(m_sSchemaDirectory, m_sConfigDirectory);
    std::string error = m_pConfigReader->ParseFile("veloBurnConfig.xml", "");
    if (error.empty()) {
        ChooseDeviceFile(*this, *m_pConfigReader);
        if (!m_sConfigFile.empty()) {
            error = ReadDeviceDescription(*this, *m_pConfigReader);
        }
    }
    if (!error.empty()) {
        ReportConfigurationError(error);
    }
}

std::string FlashTolvaric::ReportConfigurationError(const std::string& error) {
    const std::string text = "Error parsing tolvaric flash configuration files: " + error;
    ReportErrorToHost(text);
    return text;
}
