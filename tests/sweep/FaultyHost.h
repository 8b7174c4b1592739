// A host in front of another that journals every call the plug-in makes and makes chosen calls fail, the way
// a debugger host or its target can fail: an error text, a std::exception, or something else thrown. Calls
// that do not fail are handed on unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/ForwardingHost.h"

namespace sweep {

enum class FaultWay {
    kErrorText,         // the call answers an error text (GetProperty: null, the host does not know it)
    kStdException,      // it throws a std::runtime_error
    kForeignException,  // it throws something outside the standard exception family
};

const char* FaultWayName(FaultWay way);
// The arguments of a register write as the journal shows them: "527, 0x08001000".
std::string RegisterWriteArguments(uint64_t id, uint64_t value);

// What a host throws when it throws no standard exception.
struct ForeignFailure {
    size_t uiCall = 0;
};

struct HostCall {
    std::string sOperation;  // "Run", "WriteRegister", ...
    std::string sArguments;  // as Text() shows them
    bool bFailed = false;    // the fault was made here; the call did not reach the inner host

    // "WriteRegister(527, 0x08001000)"
    std::string Text() const { return sOperation + "(" + sArguments + ")"; }
};

class FaultyHost : public hostkit::ForwardingHost {
  public:
    using hostkit::ForwardingHost::ForwardingHost;

    // Call number `index` (counted from 0 since the last StartJournal) fails `way`; the others go through.
    void FailCall(size_t index, FaultWay way);
    // Every call from number `index` on fails with an error text and nothing reaches the target any more, as
    // when its power is cut. GetInstallDirectory, which has no way to fail, still answers.
    void CutPowerAt(size_t index);
    // No more faults.
    void Heal();
    // Forgets the calls so far and counts from 0 again.
    void StartJournal() { m_calls.clear(); }
    const std::vector<HostCall>& Calls() const { return m_calls; }
    // The text of the last fault made (the error text answered, or the exception's message).
    const std::string& FaultText() const { return m_sFault; }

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
    // How a call can tell of a failure by its answer.
    enum class Refusal { kText, kNull, kNone };

    // Journals the call and either makes its fault or hands it on with `forward`.
    template <typename Forward>
    const char* Call(const char* operation, std::string arguments, Forward&& forward,
                     Refusal refusal = Refusal::kText);
    std::optional<FaultWay> FaultFor(size_t index, Refusal refusal) const;

    std::vector<HostCall> m_calls;
    std::optional<size_t> m_failAt;
    FaultWay m_way = FaultWay::kErrorText;
    std::optional<size_t> m_cutFrom;
    std::string m_sFault;
};

}  // namespace sweep
