// The one way every flash algorithm is run: load (or restart), version check, parameters, verbose text, exit
// breakpoint, run with diagnostics on failure, breakpoint removal. Judging the status is left to the caller.
#include "boundary/FlashTolvaric.h"
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/PropertyNames.h"

bool FlashTolvaric::IsVerboseMode() {
    return GetBoolProperty(tolvaric::kFlashVerboseMode);
}

namespace {

constexpr uint16_t kAlgorithmDataPage = 0;

// Loads the algorithm, or restarts the copy this call already loaded by writing its entry PC back.
void LoadOrRestart(FlashTolvaric& device, RunContext& context, const AlgorithmRun& run) {
    if (!run.bRepeated) {
        device.LoadAlgorithm(run.sFile);
        return;
    }
    if (context.bLoaded) {
        device.WriteTargetRegister(kProgramCounterId, context.uiEntryPc);
        return;
    }
    device.LoadAlgorithm(run.sFile);
    context.uiEntryPc = device.ReadTargetRegister(kProgramCounterId);
    context.bLoaded = true;
}

}  // namespace

uint32_t FlashTolvaric::RunSequence(RunContext& context, const AlgorithmRun& run) {
    LoadOrRestart(*this, context, run);
    CheckApiVersion();
    if (run.bParameterBlock) {
        const uint64_t blockLength = 4 * (uint64_t{1} + run.vWords.size());
        context.uiStatusAddress = GetSymbolArea("_pstatus", "The parameter block", blockLength);
        WriteTargetWord(context.uiStatusAddress, TOLVARIC_STATUS_BUSY, kAlgorithmDataPage);
        for (size_t i = 0; i < run.vWords.size(); ++i) {
            WriteTargetWord(context.uiStatusAddress + 4 * static_cast<uint32_t>(i + 1), run.vWords[i],
                            kAlgorithmDataPage);
        }
    }
    if (!run.sVerboseText.empty() && IsVerboseMode()) {
        ShowMessage(run.sVerboseText);
    }
    RunToExitBreakpoint();
    return context.uiStatusAddress;
}

void FlashTolvaric::RunToExitBreakpoint(const char* exitSymbol) {
    BreakpointGuard breakpoint = SetBreakpointGuarded(GetSymbolAddress(exitSymbol));
    RunWithDiagnostics();
    breakpoint.Release();
}

void FlashTolvaric::RunWithDiagnostics(const std::function<void()>& afterDiagnostics) {
    try {
        RunTarget();
    } catch (...) {
        ShowFlashDiagnostics();
        if (afterDiagnostics) {
            afterDiagnostics();
        }
        throw;
    }
}

uint32_t FlashTolvaric::ReadStatusWord(uint32_t statusAddress, uint16_t page) {
    uint32_t status = 0;
    ReadTargetWord(statusAddress, status, 2, page);
    return status;
}
