// Plain records of the device description. They are filled from the configuration files and read by every
// flash operation; no XML type appears here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegisterIdEntry {
    uint32_t uiAddress = 0;
    uint32_t uiValue = 0;
    uint32_t uiMask = 0;
};

struct PartInfo {
    uint32_t uiIndex = 0;  // position among all Part elements of the file, from 0
    std::string sName;
    std::vector<RegisterIdEntry> vRegisterIds;
};

struct InitRegister {
    uint32_t uiAddress = 0;
    uint32_t uiValue = 0;
};

// One flash range with its ECC correction range; all ends are inclusive.
struct FlashRange {
    bool bPresent = false;
    uint32_t uiStartAddress = 0;
    uint32_t uiEndAddress = 0;
    uint32_t uiCorrectionStartAddress = 0;
    uint32_t uiCorrectionEndAddress = 0;
};

struct RamInfo {
    std::string sType;
    uint32_t uiStartAddress = 0;
    uint32_t uiLength = 0;
    std::string sCorrectionType;
    uint32_t uiCorrectionStartAddress = 0;
    uint32_t uiCorrectionLength = 0;
};

struct FlashBank {
    std::string sNumber;
    std::string sType;
    uint32_t uiControlRegister = 0;
    uint32_t uiStartAddress = 0;
    uint32_t uiEndAddress = 0;
    uint32_t uiCorrectionStartAddress = 0;
    uint32_t uiCorrectionEndAddress = 0;
};

// A sector or an OTP area (sNumber "-1") of one bank.
struct FlashSector {
    std::string sBank;
    std::string sNumber;
    std::string sType;
    uint32_t uiStartAddress = 0;
    uint32_t uiLength = 0;
    std::string sCorrectionType;
    uint32_t uiCorrectionStartAddress = 0;
    uint32_t uiCorrectionLength = 0;
};

// An algorithm library of the library list and the ApiVersion its programs carry.
struct LibraryInfo {
    std::string sName;
    uint32_t uiVersion = 0;
};

// Part index that marks "no part matched": the DefaultPart description applies.
constexpr uint32_t kNoPartIndex = 65535;
