// Guards that undo a change to the target or to a host setting. The destructor undoes it when the code that
// made it leaves by an exception and never throws (the host's text, or anything the host throws, is dropped);
// Release() undoes it on the normal path, raises the host's error text and disarms the guard.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "HostError.h"
#include "tolvaric/IFlashHost.h"

template <typename Undo>
class HostGuard {
  public:
    HostGuard(IFlashHost* host, Undo undo) : m_pHost(host), m_undo(std::move(undo)) {}
    HostGuard(HostGuard&& other) noexcept
        : m_pHost(std::exchange(other.m_pHost, nullptr)), m_undo(std::move(other.m_undo)) {}
    HostGuard(const HostGuard&) = delete;
    HostGuard& operator=(const HostGuard&) = delete;
    HostGuard& operator=(HostGuard&&) = delete;

    ~HostGuard() {
        if (m_pHost != nullptr) {
            try {
                (void)m_undo(*m_pHost);
            } catch (...) {
            }
        }
    }

    void Release() {
        IFlashHost* host = std::exchange(m_pHost, nullptr);
        if (host != nullptr) {
            ThrowIfHostError(m_undo(*host));
        }
    }

    const Undo& Change() const { return m_undo; }

  private:
    IFlashHost* m_pHost;
    Undo m_undo;
};

struct RemoveBreakpointUndo {
    uint64_t ullAddress;
    const char* operator()(IFlashHost& host) const { return host.RemoveBreakpoint(ullAddress); }
};

struct RestoreRegisterUndo {
    uint64_t ullId;
    uint64_t ullValue;
    const char* operator()(IFlashHost& host) const { return host.WriteRegister(ullId, ullValue); }
};

struct RestorePropertyUndo {
    std::string sName;
    std::string sValue;
    const char* operator()(IFlashHost& host) const { return host.SetProperty(sName.c_str(), sValue.c_str()); }
};

struct EndProgressUndo {
    const char* operator()(IFlashHost& host) const { return host.EndProgress(); }
};

using BreakpointGuard = HostGuard<RemoveBreakpointUndo>;
using RegisterRestoreGuard = HostGuard<RestoreRegisterUndo>;
using PropertyRestoreGuard = HostGuard<RestorePropertyUndo>;
using ProgressGuard = HostGuard<EndProgressUndo>;
