// Every host property (flash option) the plug-in reads, with the form of value it accepts and the value
// the tools give it when nothing else does. Values that the plug-in would read otherwise than the user meant
// (a "true" that reads as off, a misspelt verify setting that means no verification, a number with trailing
// letters) are refused before anything reaches the target.
#pragma once

#include <string>
#include <vector>

#include "tolvaric/PropertyValues.h"

namespace flashkit {

enum class OptionForm {
    kFlag,            // "1" or "0"
    kEraseSelection,  // kNecessarySectorsOnly or kSelectedSectors
    kVerifySetting,   // "Verify", "Fast Verify" or "None"
    kFrequency,       // a decimal number (MHz)
    kRangeText,       // LOW-HIGH pairs of hex addresses, separated by commas
    kTimeout,         // a decimal integer that profiling can still multiply by 30
    kHex32,           // hexadecimal, 32 bits, with or without 0x
    kDecimal16,
    kDecimal8,
    kText,  // any text (a file path)
};

struct FlashOption {
    const char* pName;
    OptionForm form;
    const char* pDefault;
};

using tolvaric::kFastVerification;
using tolvaric::kNecessarySectorsOnly;
using tolvaric::kNoVerification;
using tolvaric::kSelectedSectors;

const std::vector<FlashOption>& FlashOptions();
const FlashOption* FindFlashOption(const std::string& name);

// Throws a usage error "<source>: ..." unless `value` has the form.
void CheckOptionValue(const std::string& source, const std::string& name, OptionForm form,
                      const std::string& value);

}  // namespace flashkit
