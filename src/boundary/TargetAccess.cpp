// Thin access layer over the host: one host call each, host error texts raised as exceptions.
#include <cstdio>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"

// Raises std::logic_error for a name the host does not know, unlike the std::runtime_error used
// for host error texts, so a handler for the latter does not catch it.
std::string FlashTolvaric::GetStringProperty(const std::string& name) {
    const char* value = m_pHost->GetProperty(name.c_str());
    if (value == nullptr) {
        throw std::logic_error("Unknown property \"" + name + "\"");
    }
    // The conversion to std::string copies the characters, so the result does not depend on how
    // long the host keeps its own text.
    return value;
}

bool FlashTolvaric::GetBoolProperty(const std::string& name) {
    // Exactly "1" counts as true; "true" or " 1" reads as false, and an unknown property raises
    // instead of reading as false.
    return GetStringProperty(name) == "1";
}

bool FlashTolvaric::HasProperty(const std::string& name) {
    return m_pHost->GetProperty(name.c_str()) != nullptr;
}

bool FlashTolvaric::GetBoolPropertyOr(const std::string& name, bool absentValue) {
    // The presence test comes first because GetBoolProperty raises on an absent property; the
    // default covers absence only, so a present but empty property gives false.
    return HasProperty(name) ? GetBoolProperty(name) : absentValue;
}

namespace {

// Reads a property text as a number with `format` into a 32-bit value that starts at 0.
template <typename Value>
bool ExtractNumber(FlashTolvaric& device, const std::string& name, Value& value, const char* format) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::ExtractHexValueOfProperty(%s, 0x%08X)", name.c_str(),
                   static_cast<uint32_t>(value));
    // An unknown property raises here, before the caller's value has been changed.
    const std::string text = device.GetStringProperty(name);
    unsigned int number = 0;
    // Only a leading number is needed: with "%u" the text "12abc" gives 12. Text that does not
    // start with a number gives 0, and the function still returns true, so the caller cannot tell
    // that case from a real 0.
    if (std::sscanf(text.c_str(), format, &number) != 1) {
        number = 0;
    }
    // The cast keeps the low bits of the destination type: 300 read into a uint8_t becomes 44.
    value = static_cast<Value>(number);
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::ExtractHexValueOfProperty() = %u, value = 0x%08X", 1u, number);
    return true;
}

}  // namespace

bool FlashTolvaric::ExtractHexValueOfProperty(const std::string& name, uint32_t& value) {
    // The overload picks the number base: the text "10" gives 16 here, but 10 in the 16-bit and
    // 8-bit overloads, which read decimal.
    return ExtractNumber(*this, name, value, "%x");
}

bool FlashTolvaric::ExtractHexValueOfProperty(const std::string& name, uint16_t& value) {
    return ExtractNumber(*this, name, value, "%u");
}

bool FlashTolvaric::ExtractHexValueOfProperty(const std::string& name, uint8_t& value) {
    return ExtractNumber(*this, name, value, "%u");
}

void FlashTolvaric::SetStringProperty(const std::string& name, const std::string& value) {
    ThrowIfHostError(m_pHost->SetProperty(name.c_str(), value.c_str()));
}

// The caller supplies the previous value, which is what the guard writes back; it is not read from
// the host here.
PropertyRestoreGuard FlashTolvaric::SetStringPropertyGuarded(const std::string& name,
                                                             const std::string& value,
                                                             const std::string& previous) {
    // The guard is built only after the host has accepted the change. If this call raises, no
    // guard exists and nothing is undone.
    SetStringProperty(name, value);
    return PropertyRestoreGuard(m_pHost, RestorePropertyUndo{name, previous});
}

void FlashTolvaric::RunTarget() {
    ThrowIfHostError(m_pHost->Run());
}

BreakpointGuard FlashTolvaric::SetBreakpointGuarded(uint64_t address) {
    // Set first, guard second, so that a breakpoint the host refused is never removed.
    ThrowIfHostError(m_pHost->SetBreakpoint(address));
    return BreakpointGuard(m_pHost, RemoveBreakpointUndo{address});
}

uint32_t FlashTolvaric::ReadTargetRegister(uint64_t id) {
    uint64_t value = 0;
    ThrowIfHostError(m_pHost->ReadRegister(id, &value));
    return CheckedAddress(value);
}

void FlashTolvaric::WriteTargetRegister(uint64_t id, uint64_t value) {
    ThrowIfHostError(m_pHost->WriteRegister(id, value));
}

// Keeps the full 64-bit value without the 32-bit check of ReadTargetRegister, so the guard writes
// back exactly what was read.
RegisterRestoreGuard FlashTolvaric::SaveRegister(uint64_t id) {
    uint64_t value = 0;
    ThrowIfHostError(m_pHost->ReadRegister(id, &value));
    return RegisterRestoreGuard(m_pHost, RestoreRegisterUndo{id, value});
}

RegisterRestoreGuard FlashTolvaric::SaveProgramCounter() {
    uint64_t id = 0;
    // The host gives the register id by name, so no id is fixed in this code.
    ThrowIfHostError(m_pHost->GetRegisterId("PC", &id));
    return SaveRegister(id);
}

void FlashTolvaric::ReadTargetWord(uint32_t address, uint32_t& value, uint32_t log2Width, uint16_t page) {
    // Cleared first because a read narrower than four bytes fills only part of the value.
    value = 0;
    // log2Width is the exponent of the access width in bytes: 0 reads 1 byte, 1 reads 2 and 2
    // reads 4. It must not exceed 2, since the destination holds only four bytes.
    ReadTargetMemory(&value, 1, address, page, uint64_t{1} << log2Width);
}

void FlashTolvaric::WriteTargetWord(uint32_t address, uint32_t value, uint16_t page) {
    WriteTargetMemory(&value, 1, address, page, 4);
}

void FlashTolvaric::ReadTargetMemory(void* buffer, uint64_t count, uint32_t address, uint16_t page,
                                     uint64_t width) {
    ThrowIfHostError(m_pHost->ReadMemory(buffer, count, address, page, width));
}

void FlashTolvaric::WriteTargetMemory(const void* buffer, uint64_t count, uint32_t address, uint16_t page,
                                      uint64_t width) {
    ThrowIfHostError(m_pHost->WriteMemory(buffer, count, address, page, width));
}

uint32_t FlashTolvaric::GetSymbolAddress(const std::string& name) {
    uint64_t value = 0;
    ThrowIfHostError(m_pHost->GetSymbolValue(name.c_str(), &value));
    return CheckedAddress(value);
}

// Resolves the symbol and makes sure that the whole area fits: 0x10 bytes from 0xFFFFFFF0 end
// exactly at the limit and pass, 0x11 bytes raise.
uint32_t FlashTolvaric::GetSymbolArea(const std::string& name, const std::string& area, uint64_t length) {
    const uint32_t address = GetSymbolAddress(name);
    CheckAreaFits(area + " of \"" + name + "\"", address, length);
    return address;
}

namespace {

// Every write made through WriteSymbol goes to this page; the other memory calls take the page
// from their caller.
constexpr uint16_t kSymbolPage = 1;

// The type of the value sets the number of bytes written, so a uint16_t changes two bytes at the
// symbol and leaves the following ones alone.
template <typename Value>
void WriteSymbol(FlashTolvaric& device, const std::string& name, Value value) {
    const uint32_t address = device.GetSymbolAddress(name);
    device.WriteTargetMemory(&value, 1, address, kSymbolPage, sizeof(Value));
}

}  // namespace

// Callers choose the width through the argument type, which must match the size of the target
// variable. A plain int literal is ambiguous between these overloads and needs a cast.
void FlashTolvaric::WriteSymbolValue(const std::string& name, uint32_t value) {
    WriteSymbol(*this, name, value);
}
void FlashTolvaric::WriteSymbolValue(const std::string& name, uint16_t value) {
    WriteSymbol(*this, name, value);
}
void FlashTolvaric::WriteSymbolValue(const std::string& name, uint8_t value) {
    WriteSymbol(*this, name, value);
}
void FlashTolvaric::WriteSymbolValue(const std::string& name, uint64_t value) {
    WriteSymbol(*this, name, value);
}

void FlashTolvaric::CheckApiVersion() {
    // The symbol's value is itself the version number; no target memory is read for it.
    if (GetSymbolAddress("ApiVersion") != m_uiLibraryVersion) {
        throw std::runtime_error("Library version mismatch");
    }
}

void FlashTolvaric::LoadAlgorithm(const std::string& file) {
    // The library directory is set by LoadConfiguration, which therefore has to run before an
    // algorithm is loaded.
    ThrowIfHostError(m_pHost->LoadProgram(file.c_str(), m_sLibrary.c_str(), m_sLibraryDirectory.c_str()));
}

void FlashTolvaric::ResetTarget(uint32_t mode) {
    ThrowIfHostError(m_pHost->Reset(mode));
}

void FlashTolvaric::ShowMessage(const std::string& text) {
    ThrowIfHostError(m_pHost->DisplayMessage(text.c_str()));
}

// Returns normally once the host has taken the text; it raises only when the reporting itself
// fails, so the caller must end its own work.
void FlashTolvaric::ReportErrorToHost(const std::string& text) {
    ThrowIfHostError(m_pHost->ReportError(text.c_str()));
}

ProgressGuard FlashTolvaric::BeginProgressGuarded(const std::string& title) {
    // The guard exists only after the host has begun the progress display, so EndProgress is not
    // called for one that failed to start.
    ThrowIfHostError(m_pHost->BeginProgress(title.c_str()));
    return ProgressGuard(m_pHost, EndProgressUndo{});
}

void FlashTolvaric::UpdateProgressTo(uint32_t percent, const std::string& text) {
    ThrowIfHostError(m_pHost->UpdateProgress(percent, text.c_str()));
}

void FlashTolvaric::YieldToHost() {
    ThrowIfHostError(m_pHost->Yield(kYieldValue));
}

std::string FlashTolvaric::GetInstallDirectoryText() {
    const char* directory = m_pHost->GetInstallDirectory();
    if (directory == nullptr) {
        throw std::runtime_error("The debugger host gave no installation directory");
    }
    return directory;
}
