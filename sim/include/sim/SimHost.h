// A debugger host over a simulated device: the IFlashHost that the plug-in drives. It keeps the host's
// properties, loads algorithm programs (ELF) into the target, sets breakpoints and runs the CPU, moves memory
// units in host byte order, hands progress and messages to callbacks, and counts what crosses the interface.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "hostkit/PropertyTable.h"
#include "sim/SimulatedDevice.h"
#include "tolvaric/IFlashHost.h"

namespace sim {

// Register ids of the host: R0-R15 are 512-527 (SP 525, LR 526, PC 527), the status register (CPSR, bit 9 set
// for big-endian data) 528, and 0x61003009 a register of the host itself that has no effect on the target.
constexpr uint64_t kFirstCoreRegisterId = 512;
constexpr uint64_t kProgramCounterId = 527;
constexpr uint64_t kStatusRegisterId = 528;
constexpr uint64_t kHostRegisterId = 0x61003009;

// Instructions a Run may take before it is taken for a runaway algorithm.
constexpr uint64_t kDefaultInstructionBudget = 200'000'000;

// The configuration tree assembled by the build (its directory, ending in a separator).
std::string BuiltTreeDirectory();

struct HostCounters : hostkit::CallCounters {
    uint64_t ullInstructions = 0;  // target instructions executed by Run
};

class SimHost : public IFlashHost {
  public:
    explicit SimHost(SimulatedDevice& device, std::string installDirectory = BuiltTreeDirectory());

    // --- Set-up
    // --------------------------------------------------------------------------------------------------
    // Set-up of a property (a distinct name, so that two C texts never pick the host call).
    void SetOption(const std::string& name, const std::string& value) { m_properties.Set(name, value); }
    void RemoveProperty(const std::string& name) { m_properties.Remove(name); }
    std::optional<std::string> Property(const std::string& name) const { return m_properties.Find(name); }
    void SetInstructionBudget(uint64_t budget) { m_ullBudget = budget; }

    std::function<void(const std::string&)> onMessage;  // DisplayMessage
    std::function<void(const std::string&)> onError;    // ReportError
    std::function<void(const std::string&)> onBeginProgress;
    std::function<void(uint32_t, const std::string&)> onUpdateProgress;
    std::function<void()> onEndProgress;
    // Yield: a non-empty text aborts the plug-in's running operation with that text.
    std::function<std::string()> onYield;

    // --- What happened
    // -------------------------------------------------------------------------------------------
    const HostCounters& Counters() const { return m_counters; }
    void ResetCounters() { m_counters = HostCounters{}; }
    const std::set<uint64_t>& Breakpoints() const { return m_breakpoints; }
    // Path of the program loaded last ("" before the first load).
    const std::string& LoadedProgram() const { return m_sLoadedProgram; }
    SimulatedDevice& Device() { return m_device; }

    // --- IFlashHost
    // ----------------------------------------------------------------------------------------------
    const char* GetProperty(const char* name) override;
    const char* SetProperty(const char* name, const char* value) override;
    const char* LoadProgram(const char* file, const char* library, const char* directory) override;
    const char* GetSymbolValue(const char* name, uint64_t* value) override;
    const char* Reserved4() override;
    const char* Run() override;
    const char* Reserved6() override;
    const char* Reset(uint32_t mode) override;
    const char* SetBreakpoint(uint64_t address) override;
    const char* RemoveBreakpoint(uint64_t address) override;
    const char* ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                           uint64_t width) override;
    const char* WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                            uint64_t width) override;
    const char* GetRegisterId(const char* name, uint64_t* id) override;
    const char* ReadRegister(uint64_t id, uint64_t* value) override;
    const char* WriteRegister(uint64_t id, uint64_t value) override;
    const char* Reserved15() override;
    const char* BeginProgress(const char* title) override;
    const char* UpdateProgress(uint32_t percent, const char* text) override;
    const char* EndProgress() override;
    const char* ReportError(const char* text) override;
    const char* DisplayMessage(const char* text) override;
    const char* GetInstallDirectory() override;
    const char* Yield(uint32_t value) override;

  private:
    void Count(const char* operation) { m_counters.Count(operation); }
    // Keeps `text` as the answer of the current call and returns it.
    const char* Fail(const std::string& text);
    // Runs `operation`, turning an exception into the returned error text.
    template <typename Operation>
    const char* Guarded(Operation&& operation);
    void LoadProgramFile(const std::string& path);
    void CheckRange(uint64_t count, uint64_t address, uint64_t width, bool write) const;

    SimulatedDevice& m_device;
    std::string m_sInstallDirectory;
    hostkit::PropertyTable m_properties;
    std::map<std::string, uint64_t> m_symbols;
    std::set<uint64_t> m_breakpoints;
    std::map<uint64_t, uint64_t> m_hostRegisters;
    std::string m_sLoadedProgram;
    uint64_t m_ullBudget = kDefaultInstructionBudget;
    HostCounters m_counters;
    std::string m_sAnswer;
};

}  // namespace sim
