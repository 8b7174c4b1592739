// The device object: one per plug-in device, owning the configuration it read, the state of the current write
// cycle and the last profiling results. Every target access goes through m_pHost. Its operations are spread
// over one file per operation family (boundary/, config/, flash/, profiling/).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boundary/HostGuard.h"
#include "config/ConfigRecords.h"
#include "flash/AddressRange.h"
#include "flash/RunContext.h"
#include "profiling/ProfileRecord.h"
#include "profiling/SectorSelection.h"
#include "tolvaric/HostRegisterIds.h"
#include "tolvaric/IFlashHost.h"
#include "tolvaric/MemoryMapWord.h"
#include "tolvaric/PropertyValues.h"

class XMLConfigReader;

// Host register ids and target addresses the library relies on.
using tolvaric::kDapRegisterId;
using tolvaric::kMemoryMapWordAddress;
using tolvaric::kProgramCounterId;
constexpr uint32_t kDeviceIdAddress = 0xFFFFFFF0;
constexpr uint32_t kYieldValue = 50;
using tolvaric::kNecessarySectorsOnly;

class FlashTolvaric {
  public:
    FlashTolvaric(IFlashHost* host, const std::string& targetName, const std::string& cpuIsaName,
                  const std::string& reservedText);
    ~FlashTolvaric();
    FlashTolvaric(const FlashTolvaric&) = delete;
    FlashTolvaric& operator=(const FlashTolvaric&) = delete;

    // --- Interface operations
    // --------------------------------------------------------------------------------
    bool FlashAvailable();
    bool IsFlashAddress(uint32_t address);
    void WriteDataToFlash(const unsigned char* data, uint32_t address, uint32_t length, uint16_t page);
    void PerformOperation(const std::string& operation);
    void NotifyEvent(uint32_t eventCode);

    // --- Target access
    // -----------------------------------------------------------------------------------------
    std::string GetStringProperty(const std::string& name);
    bool GetBoolProperty(const std::string& name);
    // Asks GetProperty first: an absent property gives `absentValue`, a present one is read by
    // GetBoolProperty.
    bool GetBoolPropertyOr(const std::string& name, bool absentValue);
    bool HasProperty(const std::string& name);
    bool ExtractHexValueOfProperty(const std::string& name, uint32_t& value);
    bool ExtractHexValueOfProperty(const std::string& name, uint16_t& value);
    bool ExtractHexValueOfProperty(const std::string& name, uint8_t& value);
    void SetStringProperty(const std::string& name, const std::string& value);
    // Sets `name` to `value`; the guard puts `previous` back.
    PropertyRestoreGuard SetStringPropertyGuarded(const std::string& name, const std::string& value,
                                                  const std::string& previous);

    void RunTarget();
    BreakpointGuard SetBreakpointGuarded(uint64_t address);
    uint32_t ReadTargetRegister(uint64_t id);
    void WriteTargetRegister(uint64_t id, uint64_t value);
    RegisterRestoreGuard SaveRegister(uint64_t id);
    RegisterRestoreGuard SaveProgramCounter();

    void ReadTargetWord(uint32_t address, uint32_t& value, uint32_t log2Width, uint16_t page);
    void WriteTargetWord(uint32_t address, uint32_t value, uint16_t page);
    void ReadTargetMemory(void* buffer, uint64_t count, uint32_t address, uint16_t page, uint64_t width);
    void WriteTargetMemory(const void* buffer, uint64_t count, uint32_t address, uint16_t page,
                           uint64_t width);

    uint32_t GetSymbolAddress(const std::string& name);
    // The address of symbol `name`, where `area` ("The parameter block", "The stack", ...) of `length` bytes
    // lies; raises, naming the area and the symbol, when the area would run past 0xFFFFFFFF.
    uint32_t GetSymbolArea(const std::string& name, const std::string& area, uint64_t length);
    void WriteSymbolValue(const std::string& name, uint32_t value);
    void WriteSymbolValue(const std::string& name, uint16_t value);
    void WriteSymbolValue(const std::string& name, uint8_t value);
    void WriteSymbolValue(const std::string& name, uint64_t value);
    void CheckApiVersion();

    // Loads an algorithm file of the configured library from the libraries directory.
    void LoadAlgorithm(const std::string& file);
    void ResetTarget(uint32_t mode);
    void ShowMessage(const std::string& text);
    void ReportErrorToHost(const std::string& text);
    ProgressGuard BeginProgressGuarded(const std::string& title);
    void UpdateProgressTo(uint32_t percent, const std::string& text);
    void YieldToHost();
    std::string GetInstallDirectoryText();

    // --- Dispatcher
    // --------------------------------------------------------------------------------------------
    void CheckProfilingOptions();

    // --- Configuration
    // -----------------------------------------------------------------------------------------
    void LoadConfiguration();
    // Hands "Error parsing tolvaric flash configuration files: " + `error` to the host's ReportError and
    // returns that text.
    std::string ReportConfigurationError(const std::string& error);
    std::string CoreTypeLookup(std::string cpuIsaName, bool bigEndian);
    void ParsePartInformation();
    bool LookUpPLLValues(std::string pllType, std::string pllFrequency, std::string crystal,
                         uint32_t& pllCtl1, uint32_t& pllCtl2);
    FlashBank& LookUpBankInfo(uint32_t address);

    // --- Algorithm execution
    // -----------------------------------------------------------------------------------
    bool IsVerboseMode();
    // One run of an algorithm that takes its parameter block at "_pstatus"; returns the status address.
    uint32_t RunSequence(RunContext& context, const AlgorithmRun& run);
    // Breakpoint at the exit symbol, Run with diagnostics on failure, breakpoint removed.
    void RunToExitBreakpoint(const char* exitSymbol = "_pexit");
    // Run(); on any failure shows the diagnostics, then calls `afterDiagnostics` (when given) and raises
    // again.
    void RunWithDiagnostics(const std::function<void()>& afterDiagnostics = {});
    uint32_t ReadStatusWord(uint32_t statusAddress, uint16_t page);
    void ShowFlashDiagnostics();

    // --- Flash operations
    // --------------------------------------------------------------------------------------
    void InitializeDevice();
    std::string GetCrystalFrequency(double minimum, double maximum);
    void Erase(bool rangeMode);
    void SectorErase(uint32_t start, uint32_t end);
    bool IsRangeOptionEnabled();
    bool SectorWithinGivenRanges(uint32_t first, uint32_t last);
    void BlankCheck(bool rangeMode);
    void BlankCheckByMemoryRange(uint32_t start, uint32_t length, uint32_t controlRegister,
                                 uint32_t bankNumber);
    void Program(const unsigned char* data, uint32_t address, int32_t length, uint16_t page, bool verifyOnly);
    void Verify(uint32_t start, uint32_t length, uint32_t clock, uint32_t controlRegister,
                uint32_t bankNumber, uint32_t bufferAddress, uint16_t page, bool verifyOnly);
    void FVerify(uint32_t start, uint32_t length, uint32_t clock, uint32_t controlRegister,
                 uint32_t bankNumber, uint32_t signature, uint16_t page, bool verifyOnly);
    uint32_t CalculatePSA(const unsigned char* data, int32_t length) const;
    void WriteDataToFlashInternal(const unsigned char* data, uint32_t address, uint32_t length, uint16_t page,
                                  bool rangeMode, bool verifyOnly);

    // --- Profiling
    // ---------------------------------------------------------------------------------------------
    std::vector<ProfileRecord> Profile(bool compare);
    std::vector<SectorSelection> BuildSectorSelection();
    std::vector<ProfileRecord> ReadProfileResults(const std::vector<SectorSelection>& selection);
    void WriteProfileReport(bool verbose, const std::vector<ProfileRecord>& results,
                            std::vector<SectorSelection> selection, bool compare);
    std::string FormatProfileReport(const std::vector<ProfileRecord>& results,
                                    const std::vector<SectorSelection>& selection, bool withHeader);
    std::string FormatProfileHeader();
    void CompareProfiles(const std::vector<ProfileRecord>& baseline,
                         const std::vector<ProfileRecord>& results);
    // The calendar time that the report header shows as local time; tests set a fixed one.
    std::function<std::time_t()> m_ProfileClock = [] { return std::time(nullptr); };

    // --- Fields, in declaration order
    // --------------------------------------------------------------------------
    IFlashHost* m_pHost;
    std::string m_sLibraryDirectory;
    std::string m_sSchemaDirectory;
    std::string m_sConfigDirectory;
    std::string m_sConfigFile;
    std::unique_ptr<XMLConfigReader> m_pConfigReader;
    std::string m_sCoreType;
    std::string m_sTargetName;
    std::string m_sCpuIsaName;
    uint32_t m_uiPartIndex = 0;
    std::string m_sPartName;
    std::vector<PartInfo> m_vParts;
    std::vector<InitRegister> m_vInitRegisters;
    std::vector<std::string> m_vInitCode;
    FlashRange m_ProgramFlash;
    FlashRange m_ProgramFlashOtp;
    FlashRange m_DataFlash;
    FlashRange m_DataFlashOtp;
    std::vector<FlashBank> m_vBanks;
    std::vector<FlashSector> m_vSectors;
    RamInfo m_Ram;
    bool m_bBigEndian = true;
    bool m_bFlashErased = false;
    bool m_bDeviceInitialized = false;
    std::vector<FlashSector> m_vErasedSectors;
    std::vector<AddressRange> m_vRanges;
    uint32_t m_uiPllCtl1 = 0;
    uint32_t m_uiPllCtl2 = 0;
    std::string m_sPllType;
    std::string m_sPllFrequency;
    uint32_t m_uiPllFrequency = 40;
    std::string m_sLibrary;
    uint32_t m_uiLibraryVersion = 0;
    bool m_bUseDAP = false;
    std::vector<ProfileRecord> m_vProfileResults;
    uint16_t m_usVtMinLimit = 18;
    uint16_t m_usBccMinLimit = 3;
    float m_fVtMeanLimit = 24.0f;
    float m_fBccMeanLimit = 3.0f;

  private:
    bool IsAddressInRanges(uint32_t address, uint32_t offset, bool correction) const;
};
