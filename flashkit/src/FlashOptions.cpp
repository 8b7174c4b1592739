#include "flashkit/FlashOptions.h"

#include <cstdlib>

#include "flashkit/NumberText.h"
#include "flashkit/RangeList.h"
#include "tolvaric/PropertyNames.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::UsageError;

namespace {

void CheckChoice(const std::string& source, const std::string& name, const std::string& value,
                 const std::vector<std::string>& choices) {
    std::string names;
    for (const std::string& choice : choices) {
        if (value == choice) {
            return;
        }
        names += (names.empty() ? "\"" : ", \"") + choice + "\"";
    }
    throw UsageError(source + ": " + name + " takes " + names + ", not '" + value + "'");
}

void CheckDecimal(const std::string& source, const std::string& name, const std::string& value,
                  uint64_t maximum) {
    if (value.size() > 1 && value[0] == '0' && (value[1] | 0x20) == 'x') {
        throw UsageError(source + ": " + name + " takes a decimal number, not '" + value + "'");
    }
    ParseNumber(value, source + ": " + name, maximum);
}

}  // namespace

const std::vector<FlashOption>& FlashOptions() {
    static const std::vector<FlashOption> options = {
        {tolvaric::kFlashResetOnConnect, OptionForm::kFlag, "0"},
        {tolvaric::kFlashAutoECCSetting, OptionForm::kFlag, "0"},
        {tolvaric::kFlashProgramVerifyOnly, OptionForm::kFlag, "0"},
        {tolvaric::kFlashEraseSelection, OptionForm::kEraseSelection, kNecessarySectorsOnly},
        {tolvaric::kFlashEnableOTP, OptionForm::kFlag, "0"},
        {tolvaric::kFlashVerifySetting, OptionForm::kVerifySetting, kFastVerification},
        {tolvaric::kFlashBlankCheckToggle, OptionForm::kFlag, "0"},
        {tolvaric::kFlashVerboseMode, OptionForm::kFlag, "0"},
        {tolvaric::kFlashDiagnostics, OptionForm::kFlag, "0"},
        {tolvaric::kFlashCrystalFreq, OptionForm::kFrequency, "16.0"},
        {tolvaric::kFlashRangeToggle, OptionForm::kFlag, "0"},
        {tolvaric::kFlashRangeAddr, OptionForm::kRangeText, ""},
        {tolvaric::kFlashTimeoutValue, OptionForm::kTimeout, "10"},
        {tolvaric::kFlashProfilePLL1, OptionForm::kHex32, "0"},
        {tolvaric::kFlashProfilePLL2, OptionForm::kHex32, "0"},
        {tolvaric::kFlashProfileHCLK, OptionForm::kDecimal16, "80"},
        {tolvaric::kFlashProfileRWAIT, OptionForm::kDecimal8, "1"},
        {tolvaric::kFlashProfileEWAIT, OptionForm::kDecimal8, "1"},
        {tolvaric::kFlashProfileOutput, OptionForm::kText, ""},
    };
    return options;
}

const FlashOption* FindFlashOption(const std::string& name) {
    for (const FlashOption& option : FlashOptions()) {
        if (name == option.pName) {
            return &option;
        }
    }
    return nullptr;
}

void CheckOptionValue(const std::string& source, const std::string& name, OptionForm form,
                      const std::string& value) {
    switch (form) {
        case OptionForm::kFlag:
            CheckChoice(source, name, value, {"1", "0"});
            return;
        case OptionForm::kEraseSelection:
            CheckChoice(source, name, value, {kNecessarySectorsOnly, kSelectedSectors});
            return;
        case OptionForm::kVerifySetting:
            CheckChoice(source, name, value,
                        {tolvaric::kByteVerification, tolvaric::kFastVerification, kNoVerification});
            return;
        case OptionForm::kFrequency: {
            char* end = nullptr;
            std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' ||
                value.find_first_not_of("0123456789.") != std::string::npos) {
                throw UsageError(source + ": " + name + " takes a frequency in MHz, not '" + value + "'");
            }
            return;
        }
        case OptionForm::kRangeText:
            ReadRangeList(value, source + ": " + name);
            return;
        case OptionForm::kTimeout:
            CheckDecimal(source, name, value, INT32_MAX / 30);
            return;
        case OptionForm::kHex32:
            ParseHexNumber(value, source + ": " + name);
            return;
        case OptionForm::kDecimal16:
            CheckDecimal(source, name, value, UINT16_MAX);
            return;
        case OptionForm::kDecimal8:
            CheckDecimal(source, name, value, UINT8_MAX);
            return;
        case OptionForm::kText:
            return;
    }
}

}  // namespace flashkit
