/*
 * Plays the debugger host from in-memory state: host calls pass through Enter(), which counts and
 * journals the call and decides whether a scheduled fault replaces its answer. Most calls touch
 * the state only after Enter() lets them through; the undo-like ones change it first. Memory is
 * built in layers: sparse blocks hold bytes, units are assembled from them in the target's byte
 * order, and both the host calls and the set-up helpers use those units or bytes. A program has to
 * be added before LoadProgram can find it, and loaded before Run or a symbol lookup can use it.
 * Error answers share one string, so a returned error pointer holds only until the next error is
 * stored.
 */
#include "ScriptedHost.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace test_support {
namespace {

constexpr uint64_t kBlockSize = 4096;
constexpr uint64_t kProgramCounter = 527;
constexpr size_t kShownUnits = 8;

std::string Hex(uint64_t value, int digits = 8) {
    char text[32];
    // `digits` is a minimum width, so longer values are not cut: 0x1000 gives "0x00001000", while
    // 0x123456789 keeps its nine digits.
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Streams of arguments are built with this because constructing a std::string from a null pointer
// is undefined.
std::string Text(const char* text) {
    return text != nullptr ? text : "<null>";
}

}  // namespace

ScriptedHost::ScriptedHost() {
    m_registers[kProgramCounter] = 0;
}

uint64_t ScriptedHost::Register(uint64_t id) const {
    const auto found = m_registers.find(id);
    return found != m_registers.end() ? found->second : 0;
}

uint8_t ScriptedHost::ByteAt(uint64_t address) const {
    const auto block = m_memory.find(address / kBlockSize);
    // A block that was never written has no storage and reads as the current fill byte. Address
    // 0x08001004 falls in block 0x8001 at offset 4.
    return block != m_memory.end() ? block->second[address % kBlockSize] : m_fillByte;
}

void ScriptedHost::SetByte(uint64_t address, uint8_t value) {
    auto block = m_memory.find(address / kBlockSize);
    if (block == m_memory.end()) {
        // The first write to a block fixes the fill of its other bytes, so a later SetFillByte
        // changes only what blocks not yet created read as.
        block = m_memory.emplace(address / kBlockSize, std::vector<uint8_t>(kBlockSize, m_fillByte)).first;
    }
    block->second[address % kBlockSize] = value;
}

uint64_t ScriptedHost::UnitAt(uint64_t address, uint64_t width) const {
    uint64_t value = 0;
    for (uint64_t i = 0; i < width; ++i) {
        const uint64_t byte = ByteAt(address + i);
        // Bytes 01 02 03 04 at rising addresses give 0x01020304 on a big-endian target and
        // 0x04030201 on a little-endian one. `width` may be at most 8, the size of the result.
        value |= m_bBigEndian ? byte << (8 * (width - 1 - i)) : byte << (8 * i);
    }
    return value;
}

void ScriptedHost::SetUnit(uint64_t address, uint64_t width, uint64_t value) {
    for (uint64_t i = 0; i < width; ++i) {
        // The shifts mirror those of UnitAt, so a unit reads back unchanged as long as the byte
        // order is not switched in between. Bits of `value` above `width` bytes are dropped.
        const uint64_t shift = m_bBigEndian ? 8 * (width - 1 - i) : 8 * i;
        SetByte(address + i, static_cast<uint8_t>(value >> shift));
    }
}

void ScriptedHost::WriteBytes(uint64_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        SetByte(address + i, bytes[i]);
    }
}

std::vector<uint8_t> ScriptedHost::ReadBytes(uint64_t address, size_t count) const {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = ByteAt(address + i);
    }
    return bytes;
}

void ScriptedHost::WriteWord(uint64_t address, uint32_t value) {
    SetUnit(address, 4, value);
}

uint32_t ScriptedHost::ReadWord(uint64_t address) const {
    return static_cast<uint32_t>(UnitAt(address, 4));
}

uint64_t ScriptedHost::Symbol(const std::string& name) const {
    const auto program = m_programs.find(m_sLoadedProgram);
    if (program != m_programs.end()) {
        const auto symbol = program->second.symbols.find(name);
        if (symbol != program->second.symbols.end()) {
            return symbol->second;
        }
    }
    throw std::out_of_range("no symbol " + name + " in " + m_sLoadedProgram);
}

void ScriptedHost::FailOn(const std::string& operation, int occurrence, const std::string& text) {
    // One fault is kept per operation and occurrence, whichever of the three setters stored it; a
    // later one for the same pair replaces the earlier. Occurrences count all calls of the
    // operation on this host, not those made after the fault was scheduled.
    m_faults[{operation, occurrence}] = Fault{FaultKind::kErrorText, text};
}

void ScriptedHost::ThrowOn(const std::string& operation, int occurrence, const std::string& text) {
    m_faults[{operation, occurrence}] = Fault{FaultKind::kThrowStd, text};
}

void ScriptedHost::ThrowForeignOn(const std::string& operation, int occurrence) {
    m_faults[{operation, occurrence}] = Fault{FaultKind::kThrowForeign, ""};
}

void ScriptedHost::FailCallAt(size_t index) {
    m_failingCalls.insert(index);
}

std::vector<std::string> ScriptedHost::Calls(const std::string& operation) const {
    std::vector<std::string> calls;
    // The opening parenthesis makes the whole operation name match: "Re" finds nothing, although
    // entries such as "Reset(0)" begin with it.
    const std::string prefix = operation + "(";
    for (const std::string& entry : m_journal) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            calls.push_back(entry);
        }
    }
    return calls;
}

const char* ScriptedHost::Enter(const std::string& operation, const std::string& arguments) {
    // The index advances with recording off too, and ClearJournal does not restart it, so
    // FailCallAt positions count from the host's construction.
    const size_t index = m_callIndex++;
    m_counters.Count(operation);
    const int occurrence = static_cast<int>(m_counters.Calls(operation));
    if (m_bRecording) {
        // Journaling comes before the fault checks, so a call that fails or throws still leaves
        // its entry.
        m_journal.push_back(operation + "(" + arguments + ")");
    }
    // A failure by index wins over one by occurrence. The occurrence has been counted by then, so
    // a fault scheduled for that same call is passed over.
    if (m_failingCalls.count(index) != 0) {
        m_sErrorText = "injected failure";
        return m_sErrorText.c_str();
    }
    const auto fault = m_faults.find({operation, occurrence});
    if (fault == m_faults.end()) {
        return nullptr;
    }
    switch (fault->second.kind) {
        case FaultKind::kThrowStd:
            throw std::runtime_error(fault->second.sText);
        case FaultKind::kThrowForeign:
            // An int escapes a handler for std::exception, which lets a test reach the library's
            // catch-all path.
            throw 42;
        case FaultKind::kErrorText:
            break;
    }
    m_sErrorText = fault->second.sText;
    return m_sErrorText.c_str();
}

const char* ScriptedHost::GetProperty(const char* name) {
    // The return value is the property itself, so an error text would be taken for its value; null
    // stands for the failure.
    if (Enter("GetProperty", Text(name)) != nullptr) {
        return nullptr;
    }
    return m_properties.Lookup(name);
}

const char* ScriptedHost::SetProperty(const char* name, const char* value) {
    if (const char* error = Enter("SetProperty", Text(name) + ", " + Text(value))) {
        return error;
    }
    m_properties.Set(name, value);
    return nullptr;
}

const char* ScriptedHost::LoadProgram(const char* file, const char* library, const char* directory) {
    if (const char* error =
            Enter("LoadProgram", Text(file) + ", " + Text(library) + ", " + Text(directory))) {
        return error;
    }
    const auto program = m_programs.find(file);
    if (program == m_programs.end()) {
        m_sErrorText = std::string("cannot load ") + file;
        return m_sErrorText.c_str();
    }
    // Program and PC change only after the lookup succeeds. A failed load leaves the previous
    // program current, with its symbols still resolving.
    m_sLoadedProgram = file;
    m_registers[kProgramCounter] = program->second.entryPc;
    return nullptr;
}

const char* ScriptedHost::GetSymbolValue(const char* name, uint64_t* value) {
    if (const char* error = Enter("GetSymbolValue", Text(name))) {
        return error;
    }
    const auto program = m_programs.find(m_sLoadedProgram);
    const auto symbol = program != m_programs.end() ? program->second.symbols.find(name)
                                                    : std::map<std::string, uint64_t>::iterator{};
    // The program is tested first because without one `symbol` is a default-constructed iterator,
    // which must not be compared. On failure `*value` is left untouched.
    if (program == m_programs.end() || symbol == program->second.symbols.end()) {
        m_sErrorText = std::string("unknown symbol ") + name;
        return m_sErrorText.c_str();
    }
    *value = symbol->second;
    return nullptr;
}

const char* ScriptedHost::Reserved4() {
    return Enter("Reserved4", "");
}
const char* ScriptedHost::Reserved6() {
    return Enter("Reserved6", "");
}
const char* ScriptedHost::Reserved15() {
    return Enter("Reserved15", "");
}

const char* ScriptedHost::Run() {
    if (const char* error = Enter("Run", "")) {
        return error;
    }
    const auto program = m_programs.find(m_sLoadedProgram);
    if (program == m_programs.end()) {
        m_sErrorText = "no program loaded";
        return m_sErrorText.c_str();
    }
    const ScriptedProgram& loaded = program->second;
    const char* result = nullptr;
    // A program with its own `onRun` has to write its status itself; the default status of 1 is
    // stored only without one, and only when the symbol exists.
    if (loaded.onRun) {
        result = loaded.onRun(*this);
    } else if (loaded.symbols.count("_pstatus") != 0) {
        WriteWord(loaded.symbols.at("_pstatus"), 1);
    }
    // The PC moves even when `onRun` returned an error text. With both symbols present "pexit"
    // wins, being handled last; with neither, the PC stays where it was.
    for (const char* exit : {"_pexit", "pexit"}) {
        if (loaded.symbols.count(exit) != 0) {
            m_registers[kProgramCounter] = loaded.symbols.at(exit);
        }
    }
    if (result != nullptr) {
        // Copying the text frees the caller from depending on the storage `onRun` returned a
        // pointer to.
        m_sErrorText = result;
        return m_sErrorText.c_str();
    }
    return nullptr;
}

const char* ScriptedHost::Reset(uint32_t mode) {
    if (const char* error = Enter("Reset", std::to_string(mode))) {
        return error;
    }
    // Only resets that were let through arrive here; a refused one shows in the journal alone.
    if (m_bRecording) {
        resetModes.push_back(std::to_string(mode));
    }
    return nullptr;
}

const char* ScriptedHost::SetBreakpoint(uint64_t address) {
    if (const char* error = Enter("SetBreakpoint", Hex(address))) {
        return error;
    }
    // Addresses form a set, so setting the same breakpoint twice leaves one entry and a single
    // removal clears it.
    m_breakpoints.insert(address);
    return nullptr;
}

// Undo operations take effect even when they are made to fail: the fault stands for a host that acted and
// then reported an error, so that tests can tell whether the library attempted the undo.
const char* ScriptedHost::RemoveBreakpoint(uint64_t address) {
    m_breakpoints.erase(address);
    return Enter("RemoveBreakpoint", Hex(address));
}

namespace {

// "count, page, width" and up to kShownUnits units of a memory access.
std::string AccessText(uint64_t count, uint64_t address, uint16_t page, uint64_t width) {
    // Four halfwords at 0x08001000 on page 0 appear as "0x08001000, 4, 0, 2".
    return Hex(address) + ", " + std::to_string(count) + ", " + std::to_string(page) + ", " +
           std::to_string(width);
}

std::string UnitsText(const void* buffer, uint64_t count, uint64_t width) {
    std::string text;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint64_t i = 0; i < count && i < kShownUnits; ++i) {
        uint64_t unit = 0;
        // The buffer holds units in the byte order of the machine running the test. Copying into a
        // zeroed 64-bit variable gives the unit's value on a little-endian machine and needs a
        // `width` of at most 8.
        std::memcpy(&unit, bytes + i * width, width);
        // Two hex digits per byte keep leading zeros: a 2-byte unit of 0x12 shows as "0x0012".
        text += (i == 0 ? "" : " ") + Hex(unit, static_cast<int>(2 * width));
    }
    if (count > kShownUnits) {
        text += " ...";
    }
    return text;
}

}  // namespace

const char* ScriptedHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                     uint64_t width) {
    if (const char* error = Enter("ReadMemory", AccessText(count, address, page, width))) {
        return error;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint64_t i = 0; i < count; ++i) {
        // Addresses count bytes, so unit i lies i * width further on. UnitAt resolves the target's
        // order and the copy stores the value in the machine's own: target bytes 12 34,
        // big-endian, become 0x1234. `page` goes into the journal but does not select memory.
        const uint64_t unit = UnitAt(address + i * width, width);
        std::memcpy(bytes + i * width, &unit, width);
    }
    // Refused calls add nothing to the byte totals, nor do the set-up helpers, which bypass this
    // method.
    m_counters.ullBytesRead += count * width;
    return nullptr;
}

const char* ScriptedHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t page,
                                      uint64_t width) {
    // Formatting the units is skipped when no journal is kept, since Enter() uses the arguments
    // for nothing else.
    const std::string arguments =
        m_bRecording ? AccessText(count, address, page, width) + ": " + UnitsText(buffer, count, width)
                     : std::string();
    if (const char* error = Enter("WriteMemory", arguments)) {
        return error;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t unit = 0;
        std::memcpy(&unit, bytes + i * width, width);
        SetUnit(address + i * width, width, unit);
    }
    m_counters.ullBytesWritten += count * width;
    return nullptr;
}

const char* ScriptedHost::GetRegisterId(const char* name, uint64_t* id) {
    if (const char* error = Enter("GetRegisterId", Text(name))) {
        return error;
    }
    // The match is exact and "PC" is the sole name known, though ReadRegister and WriteRegister
    // accept any id; one never set reads as 0.
    if (std::string(name) != "PC") {
        m_sErrorText = std::string("unknown register ") + name;
        return m_sErrorText.c_str();
    }
    *id = kProgramCounter;
    return nullptr;
}

const char* ScriptedHost::ReadRegister(uint64_t id, uint64_t* value) {
    if (const char* error = Enter("ReadRegister", std::to_string(id))) {
        return error;
    }
    *value = Register(id);
    return nullptr;
}

const char* ScriptedHost::WriteRegister(uint64_t id, uint64_t value) {
    // The value is stored before Enter() can fail or throw, so a faulted write still changes the
    // register, as with RemoveBreakpoint.
    m_registers[id] = value;
    return Enter("WriteRegister", std::to_string(id) + ", " + Hex(value));
}

const char* ScriptedHost::BeginProgress(const char* title) {
    if (const char* error = Enter("BeginProgress", Text(title))) {
        return error;
    }
    // A refused start does not count as open, so the caller owes no EndProgress for it.
    ++m_iOpenProgress;
    return nullptr;
}

const char* ScriptedHost::UpdateProgress(uint32_t percent, const char* text) {
    return Enter("UpdateProgress", std::to_string(percent) + ", " + Text(text));
}

const char* ScriptedHost::EndProgress() {
    // Counting down first means a faulted end still closes the progress. An end without a matching
    // start drives the count below zero, which a test can see through OpenProgress().
    --m_iOpenProgress;
    return Enter("EndProgress", "");
}

const char* ScriptedHost::ReportError(const char* text) {
    if (const char* error = Enter("ReportError", Text(text))) {
        return error;
    }
    if (m_bRecording) {
        // Only accepted reports are kept; the text of a refused one is found in the journal.
        m_reportedErrors.push_back(text);
    }
    return nullptr;
}

const char* ScriptedHost::DisplayMessage(const char* text) {
    if (const char* error = Enter("DisplayMessage", Text(text))) {
        return error;
    }
    if (m_bRecording) {
        m_messages.push_back(text);
    }
    return nullptr;
}

const char* ScriptedHost::GetInstallDirectory() {
    (void)Enter("GetInstallDirectory", "");
    // An error text from Enter() is ignored because the caller would take it for the path. A
    // scheduled exception still propagates.
    return m_sInstallDirectory.c_str();
}

const char* ScriptedHost::Yield(uint32_t value) {
    return Enter("Yield", std::to_string(value));
}

}  // namespace test_support
