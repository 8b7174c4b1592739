// Brings the target into the state the flash algorithms expect: reset, init registers, the device's init
// code, then the PLL set up for the user's crystal by "wr_pll.alg". Neither algorithm run is judged.
#include <cmath>
#include <sstream>
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/TextFormat.h"
#include "flash/SRecord.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint16_t kInitRegisterPage = 1;
constexpr uint16_t kInitCodePage = 0;
constexpr double kMinimumCrystal = 5.0;
constexpr double kMaximumCrystal = 20.0;

bool IsDataRecord(const SRecord& record) {
    return record.sType == "S1" || record.sType == "S2" || record.sType == "S3";
}

// Writes the data records of the init code, one memory write per record, and runs "InitRuncode.alg".
void RunInitCode(FlashTolvaric& device) {
    for (const std::string& line : device.m_vInitCode) {
        const SRecord record = ParseSRecord(line);
        if (!IsDataRecord(record) || record.uiDataLength == 0) {
            continue;
        }
        std::vector<uint8_t> bytes(record.uiDataLength);
        for (uint32_t i = 0; i < record.uiDataLength; ++i) {
            bytes[i] = GetDataByte(record, i);
        }
        device.WriteTargetMemory(bytes.data(), bytes.size(), record.uiAddress, kInitCodePage, 1);
    }
    RunContext context;
    device.RunSequence(context, AlgorithmRun{tolvaric::kInitCodeAlgorithm, false, false, {}, ""});
}

// Has "wr_pll.alg" write the two PLL control words; the status it leaves is only traced, so that a failed PLL
// set-up shows in the trace.
void RunPllSetup(FlashTolvaric& device) {
    constexpr uint32_t kPllWordCount = 2;
    const std::vector<uint32_t> words = {kPllWordCount, 0xFFFFFF70,         device.m_uiPllCtl1, 0xFFBFFFFF,
                                         0xFFFFFF74,    device.m_uiPllCtl2, 0xFFFFFFFF};
    RunContext context;
    const uint32_t statusAddress =
        device.RunSequence(context, AlgorithmRun{tolvaric::kPllAlgorithm, false, true, words, ""});
    const uint32_t status = device.ReadStatusWord(statusAddress, 0);
    TOLVARIC_TRACE(kTraceInfo, "FlashTolvaric::InitializeDevice(), wr_pll.alg status = 0x%08X", status);
}

// Rounds to a multiple of 0.5: tenths truncated towards zero, then a remainder of 3 or 4 tenths goes up to
// the next half. Computed in floating point so that no text, however large its number, overflows an integer.
double RoundToHalf(double value) {
    const double tenths = std::trunc(value * 10);
    double rounded = tenths - std::fmod(tenths, 5);
    if (tenths - rounded >= 3) {
        rounded += 5;
    }
    return rounded / 10;
}

}  // namespace

void FlashTolvaric::InitializeDevice() {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::InitializeDevice()");
    ResetTarget(0);
    for (const InitRegister& reg : m_vInitRegisters) {
        WriteTargetWord(reg.uiAddress, reg.uiValue, kInitRegisterPage);
    }
    if (!m_vInitCode.empty()) {
        RunInitCode(*this);
    }
    const std::string crystal = GetCrystalFrequency(kMinimumCrystal, kMaximumCrystal);
    LookUpPLLValues(m_sPllType, m_sPllFrequency, crystal, m_uiPllCtl1, m_uiPllCtl2);
    RunPllSetup(*this);
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::InitializeDevice()");
}

std::string FlashTolvaric::GetCrystalFrequency(double minimum, double maximum) {
    const std::string text = GetStringProperty(tolvaric::kFlashCrystalFreq);
    std::istringstream stream(text);
    double value = 0;
    if (!(stream >> value)) {
        value = 0;
    }
    const double frequency = RoundToHalf(value);
    if (frequency < minimum || frequency > maximum) {
        throw std::runtime_error(
            "The given crystal (" + text +
            ") is not within the valid range for this device; please check and reconfigure "
            "the value.");
    }
    return FormatText("%.1f", frequency);
}
