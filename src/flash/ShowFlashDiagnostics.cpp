#include "boundary/FlashTolvaric.h"
#include "common/TextFormat.h"
#include "tolvaric/PropertyNames.h"

namespace {

struct DiagnosticRegister {
    uint32_t uiAddress;
    // Formatted with the one 32-bit register value, so it must hold exactly one matching
    // conversion.
    const char* pszFormat;
};

constexpr DiagnosticRegister kDiagnosticRegisters[] = {
    {0xFFFFF518, "ESMSTAT1(0xFFFFF518): 0x%08X"}, {0xFFFFF51C, "ESMSTAT2(0xFFFFF51C): 0x%08X"},
    {0xFFFFF520, "ESMSTAT3(0xFFFFF520): 0x%08X"}, {0xFFFFF558, "ESMSTAT4(0xFFFFF558): 0x%08X"},
    {0xFFFFFFE4, "GLBSTAT(0xFFFFFFE4): 0x%08X"},  {0xFFFFFFEC, "GLBSTAT(0xFFFFFFEC): 0x%08X"},
    {0xFFF87054, "FMSTAT(0xFFF87054): 0x%08X"},
};

}  // namespace

void FlashTolvaric::ShowFlashDiagnostics() {
    if (!GetBoolProperty(tolvaric::kFlashDiagnostics)) {
        return;
    }
    ShowMessage("-- Displaying Flash Diagnostic information --");
    uint64_t pc = 0;
    ThrowIfHostError(m_pHost->ReadRegister(kProgramCounterId, &pc));
    ShowMessage(FormatText("PC: 0x%08llX", static_cast<unsigned long long>(pc)));
    for (const DiagnosticRegister& reg : kDiagnosticRegisters) {
        uint32_t value = 0;
        ReadTargetWord(reg.uiAddress, value, 2, 0);
        ShowMessage(FormatText(reg.pszFormat, value));
    }
    ShowMessage("-- End Flash Diagnostic information --");
}
