// Checking a programmed range on the target: "verifyw.alg" compares the flash with the expected bytes in a
// RAM buffer, "fverifyw.alg" compares the flash signature with an expected one. Both take their parameters in
// named variables and differ only in the file, the symbol of the sixth parameter and their texts.
#include <stdexcept>
#include <utility>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/TextFormat.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/FlashFailureTexts.h"

namespace {

// The entry and verbose texts are printf-style formats that RunVerification fills for either
// algorithm, so both must keep to its argument lists: six 32-bit values and an int for the entry
// trace, start and length for the verbose message.
struct VerifyAlgorithm {
    const char* pszFile;
    const char* pszExpectedSymbol;  // receives the buffer address or the expected signature
    const char* pszEntryTrace;
    const char* pszVerboseFormat;
    const char* pszExitTrace;
};

constexpr VerifyAlgorithm kByteCompare = {
    tolvaric::kVerifyAlgorithm,
    "_pbuff",
    "FlashTolvaric::Verify(0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,%d)",
    "Verifying Flash @ Address 0x%08X of length 0x%08X",
    "FlashTolvaric::Verify()",
};

constexpr VerifyAlgorithm kSignatureCompare = {
    tolvaric::kFastVerifyAlgorithm,
    "_psa",
    "FlashTolvaric::FVerify(0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,%d)",
    "Verifying Flash @ Address 0x%08X of Length 0x%08X",
    "FlashTolvaric::FVerify()",
};

// Verify and FVerify fill this by position, and the first six members share one type, so a changed
// member order would still compile but send values to the wrong target variables.
struct VerifyRequest {
    uint32_t uiStart;
    uint32_t uiLength;
    uint32_t uiClock;
    uint32_t uiControlRegister;
    uint32_t uiBankNumber;
    uint32_t uiExpected;
    uint16_t usPage;
    // Only silences the verbose message here; the algorithm runs and its status is checked either
    // way.
    bool bVerifyOnly;
};

void RunVerification(FlashTolvaric& device, const VerifyAlgorithm& algorithm, const VerifyRequest& request) {
    // The page is traced as a signed number, so 0xFFFF appears as -1.
    TOLVARIC_TRACE(kTraceEntry, algorithm.pszEntryTrace, request.uiStart, request.uiLength, request.uiClock,
                   request.uiControlRegister, request.uiBankNumber, request.uiExpected,
                   static_cast<int>(static_cast<int16_t>(request.usPage)));
    device.LoadAlgorithm(algorithm.pszFile);
    device.CheckApiVersion();
    const uint32_t statusAddress = device.GetSymbolAddress("_pstatus");
    // Busy goes in before the run so that a done status left in this word by an earlier run cannot
    // pass for this one's result. An algorithm that reaches its exit without setting the status
    // therefore fails the check below.
    device.WriteTargetWord(statusAddress, TOLVARIC_STATUS_BUSY, request.usPage);
    const std::pair<const char*, uint32_t> parameters[] = {
        {algorithm.pszExpectedSymbol, request.uiExpected},
        {"_pcntl", request.uiControlRegister},
        {"_pcore", request.uiBankNumber},
        {"_pstart", request.uiStart},
        {"_plength", request.uiLength},
        {"_pdelay1", request.uiClock},
    };
    for (const auto& [symbol, value] : parameters) {
        device.WriteTargetWord(device.GetSymbolAddress(symbol), value, request.usPage);
    }
    if (device.IsVerboseMode() && !request.bVerifyOnly) {
        device.ShowMessage(FormatText(algorithm.pszVerboseFormat, request.uiStart, request.uiLength));
    }
    device.RunToExitBreakpoint();
    // A status other than done, busy included, raises the same text, and the exit trace is then
    // not written.
    if (device.ReadStatusWord(statusAddress, request.usPage) != TOLVARIC_STATUS_DONE) {
        throw std::runtime_error(tolvaric::kVerificationFailedText);
    }
    TOLVARIC_TRACE(kTraceExit, "%s", algorithm.pszExitTrace);
}

}  // namespace

// The expected bytes must already be in the target's buffer when this is called, since only the
// buffer's address is passed on.
void FlashTolvaric::Verify(uint32_t start, uint32_t length, uint32_t clock, uint32_t controlRegister,
                           uint32_t bankNumber, uint32_t bufferAddress, uint16_t page, bool verifyOnly) {
    RunVerification(*this, kByteCompare,
                    {start, length, clock, controlRegister, bankNumber, bufferAddress, page, verifyOnly});
}

void FlashTolvaric::FVerify(uint32_t start, uint32_t length, uint32_t clock, uint32_t controlRegister,
                            uint32_t bankNumber, uint32_t signature, uint16_t page, bool verifyOnly) {
    RunVerification(*this, kSignatureCompare,
                    {start, length, clock, controlRegister, bankNumber, signature, page, verifyOnly});
}
