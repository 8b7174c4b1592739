// The core registers of a target that a debugger has halted, kept while the plug-in runs its algorithms on
// it and put back afterwards, on every path, so that the debugger's view of the core stays true. The status
// register goes back first, so that the others go back into the core mode they belong to.
#pragma once

#include <array>
#include <cstdint>

#include "hostkit/DebuggerHost.h"
#include "hostkit/TargetPort.h"

namespace flashkit {

class CoreRegisterGuard {
  public:
    // Reads the registers; throws a target error naming the one that could not be read.
    explicit CoreRegisterGuard(hostkit::DebuggerHost& host);
    // Puts them back unless Restore did; failures are dropped.
    ~CoreRegisterGuard();
    CoreRegisterGuard(const CoreRegisterGuard&) = delete;
    CoreRegisterGuard& operator=(const CoreRegisterGuard&) = delete;

    // Puts them back now; throws a target error when the target refuses.
    void Restore();

  private:
    void Write(hostkit::CoreRegister reg);

    hostkit::DebuggerHost& m_host;
    std::array<uint32_t, hostkit::kCoreRegisterCount> m_values{};
    bool m_bRestored = false;
};

}  // namespace flashkit
