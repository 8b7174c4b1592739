#include <stdexcept>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/Platform.h"
#include "config/XMLConfigReader.h"

// Finds the two PLL control words for the crystal in the settings file of the PLL type and operating
// frequency. Nothing found (no reader, missing file, no entry) leaves both words as they were; the exit trace
// shows the values in use. A file that cannot be read to its end is reported to the host and fails the
// look-up, so that no PLL is set up from what part of it gave.
bool FlashTolvaric::LookUpPLLValues(std::string pllType, std::string pllFrequency, std::string crystal,
                                    uint32_t& pllCtl1, uint32_t& pllCtl2) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::LookUpPLLValues(%s, %s, %s)", pllType.c_str(),
                   pllFrequency.c_str(), crystal.c_str());
    if (m_pConfigReader != nullptr) {
        const std::string error = m_pConfigReader->ParseSettingsFile(
            pllType + kPathSeparator + pllFrequency + ".xml", "PllConfig.xsd");
        if (!error.empty()) {
            throw std::runtime_error(ReportConfigurationError(error));
        }
        m_pConfigReader->ReadPllControl(crystal, pllCtl1, pllCtl2);
    }
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::LookUpPLLValues(), pll1 = 0x%08X, pll2 = 0x%08X", pllCtl1,
                   pllCtl2);
    return true;
}
