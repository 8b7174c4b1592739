/*
 * Each operation here does two steps in a fixed order: it hands its own name to OnCall, then
 * passes its arguments unchanged to the same operation of m_inner and returns that result as it
 * came. No error text is examined, copied or replaced, so the caller sees exactly what m_inner
 * answered. OnCall runs first, so it learns of a call even when the inner operation fails, and an
 * exception from it would keep the inner call from being made.
 */
#include "hostkit/ForwardingHost.h"

namespace hostkit {

// Null is passed on like any other result; by the interface's contract it means here that the
// property is absent, not that the call succeeded.
const char* ForwardingHost::GetProperty(const char* name) {
    OnCall("GetProperty");
    return m_inner.GetProperty(name);
}

const char* ForwardingHost::SetProperty(const char* name, const char* value) {
    OnCall("SetProperty");
    return m_inner.SetProperty(name, value);
}

const char* ForwardingHost::LoadProgram(const char* file, const char* library, const char* directory) {
    OnCall("LoadProgram");
    return m_inner.LoadProgram(file, library, directory);
}

const char* ForwardingHost::GetSymbolValue(const char* name, uint64_t* value) {
    OnCall("GetSymbolValue");
    return m_inner.GetSymbolValue(name, value);
}

// The reserved slots are forwarded too, so the wrapper gives m_inner's own answer for them instead
// of inventing one.
const char* ForwardingHost::Reserved4() {
    OnCall("Reserved4");
    return m_inner.Reserved4();
}

const char* ForwardingHost::Run() {
    OnCall("Run");
    return m_inner.Run();
}

const char* ForwardingHost::Reserved6() {
    OnCall("Reserved6");
    return m_inner.Reserved6();
}

const char* ForwardingHost::Reset(uint32_t mode) {
    OnCall("Reset");
    return m_inner.Reset(mode);
}

const char* ForwardingHost::SetBreakpoint(uint64_t address) {
    OnCall("SetBreakpoint");
    return m_inner.SetBreakpoint(address);
}

const char* ForwardingHost::RemoveBreakpoint(uint64_t address) {
    OnCall("RemoveBreakpoint");
    return m_inner.RemoveBreakpoint(address);
}

// The buffer goes straight to m_inner, which fills it; units are neither copied nor byte-swapped
// on the way, and a failure's effect on the buffer is m_inner's.
const char* ForwardingHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                       uint64_t width) {
    OnCall("ReadMemory");
    return m_inner.ReadMemory(buffer, count, address, page, width);
}

const char* ForwardingHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                        uint64_t width) {
    OnCall("WriteMemory");
    return m_inner.WriteMemory(buffer, count, address, page, width);
}

const char* ForwardingHost::GetRegisterId(const char* name, uint64_t* id) {
    OnCall("GetRegisterId");
    return m_inner.GetRegisterId(name, id);
}

const char* ForwardingHost::ReadRegister(uint64_t id, uint64_t* value) {
    OnCall("ReadRegister");
    return m_inner.ReadRegister(id, value);
}

const char* ForwardingHost::WriteRegister(uint64_t id, uint64_t value) {
    OnCall("WriteRegister");
    return m_inner.WriteRegister(id, value);
}

const char* ForwardingHost::Reserved15() {
    OnCall("Reserved15");
    return m_inner.Reserved15();
}

const char* ForwardingHost::BeginProgress(const char* title) {
    OnCall("BeginProgress");
    return m_inner.BeginProgress(title);
}

const char* ForwardingHost::UpdateProgress(uint32_t percent, const char* text) {
    OnCall("UpdateProgress");
    return m_inner.UpdateProgress(percent, text);
}

const char* ForwardingHost::EndProgress() {
    OnCall("EndProgress");
    return m_inner.EndProgress();
}

const char* ForwardingHost::ReportError(const char* text) {
    OnCall("ReportError");
    return m_inner.ReportError(text);
}

const char* ForwardingHost::DisplayMessage(const char* text) {
    OnCall("DisplayMessage");
    return m_inner.DisplayMessage(text);
}

// The result is the directory text itself, so non-null is no error here.
const char* ForwardingHost::GetInstallDirectory() {
    OnCall("GetInstallDirectory");
    return m_inner.GetInstallDirectory();
}

const char* ForwardingHost::Yield(uint32_t value) {
    OnCall("Yield");
    return m_inner.Yield(value);
}

}  // namespace hostkit
