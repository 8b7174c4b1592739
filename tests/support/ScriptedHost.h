// A debugger host for tests: a property table, one sparse target memory, registers, algorithm programs with
// their symbols, breakpoints and progress state. Every call is recorded in a journal as one line of text, and
// any call can be made to return an error text or to throw.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostkit/PropertyTable.h"
#include "tolvaric/IFlashHost.h"

namespace test_support {

class ScriptedHost;

// An algorithm program that LoadProgram can load. After the load the PC holds `entryPc` and the symbols
// resolve. Run() calls `onRun` (when set) and returns its text; without it, Run() stores 1 at "_pstatus".
// Either way the PC is left at "_pexit" (or "pexit") afterwards, as if the target stopped there.
struct ScriptedProgram {
    uint64_t entryPc = 0x08000000;
    std::map<std::string, uint64_t> symbols;
    std::function<const char*(ScriptedHost&)> onRun;
};

class ScriptedHost : public IFlashHost {
  public:
    ScriptedHost();

    // --- Set-up
    // ---------------------------------------------------------------------------------------------- Set-up
    // of a property, not journaled (a distinct name, so that two C texts never pick the host call).
    void SetOption(const std::string& name, const std::string& value) { m_properties.Set(name, value); }
    void RemoveProperty(const std::string& name) { m_properties.Remove(name); }
    std::optional<std::string> Property(const std::string& name) const { return m_properties.Find(name); }
    void SetInstallDirectory(const std::string& directory) { m_sInstallDirectory = directory; }
    void AddProgram(const std::string& file, ScriptedProgram program) {
        m_programs[file] = std::move(program);
    }
    void SetRegister(uint64_t id, uint64_t value) { m_registers[id] = value; }
    uint64_t Register(uint64_t id) const;
    void SetBigEndian(bool bigEndian) { m_bBigEndian = bigEndian; }
    void SetFillByte(uint8_t fill) { m_fillByte = fill; }
    // Off: nothing that grows with the calls is kept (journal, messages, reported errors, reset modes), so
    // that a long run of operations holds no more memory at its end than after its first operations.
    void SetRecording(bool recording) { m_bRecording = recording; }

    // --- Target memory, in the target's byte order
    // -----------------------------------------------------------
    void WriteBytes(uint64_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> ReadBytes(uint64_t address, size_t count) const;
    void WriteWord(uint64_t address, uint32_t value);
    uint32_t ReadWord(uint64_t address) const;
    // Symbol value of the most recently loaded program; throws when it has none of that name.
    uint64_t Symbol(const std::string& name) const;

    // --- Faults
    // ---------------------------------------------------------------------------------------------- The
    // `occurrence`-th call (from 1) of `operation` returns `text` (GetProperty returns null instead).
    void FailOn(const std::string& operation, int occurrence, const std::string& text);
    // The `occurrence`-th call of `operation` throws std::runtime_error(text).
    void ThrowOn(const std::string& operation, int occurrence, const std::string& text);
    // The `occurrence`-th call of `operation` throws an int, which is no standard exception.
    void ThrowForeignOn(const std::string& operation, int occurrence);
    // The call that would become journal entry `index` (from 0) fails with "injected failure".
    void FailCallAt(size_t index);

    // --- What happened
    // ---------------------------------------------------------------------------------------
    const std::vector<std::string>& Journal() const { return m_journal; }
    // Journal entries of one operation, in order.
    std::vector<std::string> Calls(const std::string& operation) const;
    void ClearJournal() { m_journal.clear(); }
    size_t CallCount(const std::string& operation) const { return m_counters.Calls(operation); }
    uint64_t BytesWritten() const { return m_counters.ullBytesWritten; }
    uint64_t BytesRead() const { return m_counters.ullBytesRead; }
    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<std::string>& ReportedErrors() const { return m_reportedErrors; }
    const std::set<uint64_t>& Breakpoints() const { return m_breakpoints; }
    int OpenProgress() const { return m_iOpenProgress; }
    const std::string& LoadedProgram() const { return m_sLoadedProgram; }

    // --- IFlashHost
    // ------------------------------------------------------------------------------------------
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
    const char*(Yield)(uint32_t value) override;  // in parentheses: windows.h may define Yield

    std::vector<std::string> resetModes;  // modes of every Reset call, in order

  private:
    enum class FaultKind { kErrorText, kThrowStd, kThrowForeign };
    struct Fault {
        FaultKind kind;
        std::string sText;
    };

    // Records the call and applies a scheduled fault: returns the error text to answer with, or null.
    const char* Enter(const std::string& operation, const std::string& arguments);
    uint8_t ByteAt(uint64_t address) const;
    void SetByte(uint64_t address, uint8_t value);
    uint64_t UnitAt(uint64_t address, uint64_t width) const;
    void SetUnit(uint64_t address, uint64_t width, uint64_t value);

    hostkit::PropertyTable m_properties;
    std::map<std::string, ScriptedProgram> m_programs;
    std::map<uint64_t, uint64_t> m_registers;
    std::map<uint64_t, std::vector<uint8_t>> m_memory;  // 4 KB blocks by block address
    std::set<uint64_t> m_breakpoints;
    std::string m_sInstallDirectory = "/opt/host/bin/";
    std::string m_sLoadedProgram;
    bool m_bBigEndian = false;
    bool m_bRecording = true;
    uint8_t m_fillByte = 0;
    int m_iOpenProgress = 0;

    std::vector<std::string> m_journal;
    size_t m_callIndex = 0;
    hostkit::CallCounters m_counters;
    std::map<std::pair<std::string, int>, Fault> m_faults;
    std::set<size_t> m_failingCalls;
    std::string m_sErrorText;  // keeps the returned error text alive
    std::vector<std::string> m_messages;
    std::vector<std::string> m_reportedErrors;
};

}  // namespace test_support
