// What one operation call knows about its algorithm runs, and what an operation supplies for one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Made afresh by every operation call, dropped at its end.
struct RunContext {
    bool bLoaded = false;    // the algorithm was loaded during this call
    uint32_t uiEntryPc = 0;  // program counter saved right after that load
    uint32_t uiStatusAddress = 0;
};

struct AlgorithmRun {
    std::string sFile;
    // Runs several times within one call: loaded before the first run only, the entry PC written back before
    // every later one. Otherwise the file is loaded for every run.
    bool bRepeated = false;
    // Write the status word 2 and the parameter words at "_pstatus". Without it nothing is written there.
    bool bParameterBlock = true;
    std::vector<uint32_t> vWords;  // parameter words after the status word
    std::string sVerboseText;      // shown after the parameters when verbose mode is on; empty: none
};
