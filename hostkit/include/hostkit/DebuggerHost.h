// The one IFlashHost of this project, over any target port: the host's properties, the algorithm programs
// (loaded with the one ELF reader) and their symbols, the register ids the plug-in uses, memory units in host
// byte order, the CPU state for a run, breakpoints, progress and messages to callbacks, and counters.
//
// Writes are held: memory and register writes wait, merged where they meet, until something needs them (a
// read of that memory, a run, a reset, Flush), so that a slow link carries few large transfers. Reads of held
// memory are answered from what the host holds; a write the port knows it will refuse fails at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "hostkit/PendingWrites.h"
#include "hostkit/ProgramFiles.h"
#include "hostkit/PropertyTable.h"
#include "hostkit/TargetPort.h"
#include "tolvaric/IFlashHost.h"

namespace hostkit {

// Register ids of the host: R0-R15 are 512-527 (SP 525, LR 526, the PC 527), the status register (CPSR, or
// xPSR on M-class cores) 528, and the DAP flag (tolvaric/HostRegisterIds.h) a register of the host itself.
constexpr uint64_t kFirstCoreRegisterId = 512;

// How long a run may take when the FlashTimeoutValue property names no time (seconds).
constexpr std::chrono::milliseconds kDefaultRunTimeout = std::chrono::seconds(10);

class DebuggerHost : public IFlashHost {
  public:
    DebuggerHost(TargetPort& port, std::string installDirectory);
    // Takes out the breakpoints it set; errors are dropped.
    virtual ~DebuggerHost();
    DebuggerHost(const DebuggerHost&) = delete;
    DebuggerHost& operator=(const DebuggerHost&) = delete;

    // --- Set-up
    // Set-up of a property (a distinct name, so that two C texts never pick the host call).
    void SetOption(const std::string& name, const std::string& value) { m_properties.Set(name, value); }
    void RemoveProperty(const std::string& name) { m_properties.Remove(name); }
    std::optional<std::string> Property(const std::string& name) const { return m_properties.Find(name); }

    std::function<void(const std::string&)> onMessage;  // DisplayMessage
    std::function<void(const std::string&)> onError;    // ReportError
    std::function<void(const std::string&)> onBeginProgress;
    std::function<void(uint32_t, const std::string&)> onUpdateProgress;
    std::function<void()> onEndProgress;
    // Yield: a non-empty text aborts the plug-in's running operation with that text.
    std::function<std::string()> onYield;

    // --- What happened
    const CallCounters& Counters() const { return m_counters; }
    void ResetCounters() { m_counters = CallCounters{}; }
    // The breakpoints the plug-in has set.
    const std::set<uint64_t>& Breakpoints() const { return m_breakpoints; }
    // Path of the program loaded last ("" before the first load).
    const std::string& LoadedProgram() const { return m_sLoadedProgram; }
    // Algorithm files read and parsed so far: a program whose file is unchanged is parsed once.
    uint64_t ProgramParses() const { return m_programs.Parses(); }
    // Sends every held write to the target (a run, a reset and an overlapping read do so by themselves).
    void Flush();
    // Flush, then takes out the breakpoints the target holds for the plug-in, before the target is let run on
    // its own.
    void ReleaseTarget();

    // --- IFlashHost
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

  protected:
    TargetPort& Port() { return m_port; }
    // Keeps `text` as the answer of the current call and returns it.
    const char* Fail(const std::string& text);

  private:
    void Count(const char* operation) { m_counters.Count(operation); }
    // Runs `operation`, turning an exception into the returned error text.
    template <typename Operation>
    const char* Guarded(Operation&& operation);
    void LoadProgramFile(const std::string& path);
    void SetRunState(bool thumbEntry);
    void CheckRange(uint64_t count, uint64_t address, uint64_t width, bool write) const;
    std::optional<CoreRegister> CoreRegisterOf(uint64_t id) const;
    uint32_t ReadCoreRegister(CoreRegister reg);
    void FlushMemory();
    void FlushRegisters();
    void SyncBreakpoints();
    std::string RunOnce();
    std::chrono::milliseconds RunTimeout() const;

    TargetPort& m_port;
    std::string m_sInstallDirectory;
    PropertyTable m_properties;
    ProgramFiles m_programs;
    std::map<std::string, uint64_t> m_symbols;
    std::string m_sLoadedProgram;
    std::set<uint64_t> m_breakpoints;  // set by the plug-in
    std::set<uint32_t> m_installed;    // set in the target
    PendingWrites m_pendingMemory;
    std::map<CoreRegister, uint32_t> m_pendingRegisters;
    std::map<CoreRegister, uint32_t> m_knownRegisters;  // values known since the last run or reset
    uint64_t m_ullDapRegister = 0;
    CallCounters m_counters;
    std::string m_sAnswer;
};

}  // namespace hostkit
