#include "RunWatchingPort.h"

namespace tolflash {

hostkit::Halt RunWatchingPort::Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) {
    hostkit::Halt halt = m_inner.Resume(startAt, timeout);
    m_bReachedBreakpoint = m_bReachedBreakpoint || halt.reason == hostkit::HaltReason::kBreakpoint;
    m_bFaultFirst = m_bFaultFirst || (halt.reason == hostkit::HaltReason::kFault && !m_bReachedBreakpoint);
    return halt;
}

}  // namespace tolflash
