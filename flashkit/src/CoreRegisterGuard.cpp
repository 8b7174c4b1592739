#include "flashkit/CoreRegisterGuard.h"

#include "common/TextFormat.h"
#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::ExitCode;
using toolkit::ToolError;

namespace {

uint64_t HostIdOf(hostkit::CoreRegister reg) {
    return hostkit::kFirstCoreRegisterId + static_cast<unsigned>(reg);
}

}  // namespace

CoreRegisterGuard::CoreRegisterGuard(hostkit::DebuggerHost& host) : m_host(host) {
    for (unsigned index = 0; index < hostkit::kCoreRegisterCount; ++index) {
        uint64_t value = 0;
        if (const char* error = m_host.ReadRegister(HostIdOf(hostkit::GeneralRegister(index)), &value)) {
            throw ToolError(ExitCode::kTargetError, FormatText("saving core register %u: %s", index, error));
        }
        m_values[index] = static_cast<uint32_t>(value);
    }
}

CoreRegisterGuard::~CoreRegisterGuard() {
    if (!m_bRestored) {
        try {
            Restore();
        } catch (...) {
            // The target is gone or refuses; there is nothing better to leave it with.
        }
    }
}

void CoreRegisterGuard::Write(hostkit::CoreRegister reg) {
    if (const char* error = m_host.WriteRegister(HostIdOf(reg), m_values[static_cast<unsigned>(reg)])) {
        throw ToolError(ExitCode::kTargetError,
                        FormatText("restoring core register %u: %s", static_cast<unsigned>(reg), error));
    }
}

void CoreRegisterGuard::Restore() {
    m_bRestored = true;
    try {
        // The host sends the registers it holds in the order of their numbers, the status register last: the
        // status register is sent on its own first.
        Write(hostkit::CoreRegister::kStatus);
        m_host.Flush();
        for (unsigned index = 0; index < hostkit::kCoreRegisterCount; ++index) {
            if (hostkit::GeneralRegister(index) != hostkit::CoreRegister::kStatus) {
                Write(hostkit::GeneralRegister(index));
            }
        }
        m_host.Flush();
    } catch (const hostkit::PortError& error) {
        throw ToolError(ExitCode::kTargetError, std::string("restoring the core registers: ") + error.what());
    }
}

}  // namespace flashkit
