// The core registers in a GDB server's numbering, and the core's profile, from its target description: the
// feature "org.gnu.gdb.arm.m-profile" makes an M-class core (r0-r12, sp, lr, pc, xpsr),
// "org.gnu.gdb.arm.core" an R- or A-class one (the same with cpsr).
#pragma once

#include <array>
#include <cstddef>

#include "hostkit/TargetPort.h"
#include "remote/TargetDescription.h"

namespace remote {

class CoreRegisterMap {
  public:
    // PortError when the description describes no ARM core, or a core register is missing or not 32 bits
    // wide.
    explicit CoreRegisterMap(const TargetDescription& description);

    hostkit::CoreProfile Profile() const { return m_profile; }
    const RegisterInfo& Register(hostkit::CoreRegister reg) const;
    // Where the register's value starts in the `g` packet.
    size_t AllRegistersOffset(hostkit::CoreRegister reg) const;

  private:
    hostkit::CoreProfile m_profile = hostkit::CoreProfile::kRClass;
    std::array<RegisterInfo, hostkit::kCoreRegisterCount> m_registers;
    std::array<size_t, hostkit::kCoreRegisterCount> m_offsets = {};
};

}  // namespace remote
