// An IFlashHost that hands every call to another host: the base of a host that only watches what the plug-in
// does. A derived host overrides just the calls it watches (and calls the base for the rest of the work);
// OnCall sees every call by its operation name.
#pragma once

#include "tolvaric/IFlashHost.h"

namespace hostkit {

class ForwardingHost : public IFlashHost {
  public:
    explicit ForwardingHost(IFlashHost& inner) : m_inner(inner) {}
    virtual ~ForwardingHost() = default;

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
    IFlashHost& Inner() { return m_inner; }
    // Called before every call is handed on, with the operation's name ("Run", "ReadMemory", ...).
    virtual void OnCall(const char* operation) { static_cast<void>(operation); }

  private:
    IFlashHost& m_inner;
};

}  // namespace hostkit
