#include "hostkit/DebuggerHost.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/TextFormat.h"
#include "tolvaric/HostRegisterIds.h"
#include "tolvaric/PropertyNames.h"

namespace hostkit {
namespace {

// One past the last 32-bit address, kept in 64 bits so that the end of a range touching the top of
// memory can be compared with it.
constexpr uint64_t kAddressLimit = uint64_t{1} << 32;
// Where the target's RAM is not known, no algorithm program needs a larger segment than this.
constexpr uint32_t kLargestUnknownSegment = 1u << 20;

// The CPU state a run starts in. R-class: supervisor mode, IRQ and FIQ masked, Thumb for a Thumb entry, E for
// big-endian data. M-class: only the Thumb bit of xPSR, which is always set.
constexpr uint32_t kSupervisorMode = 0x13;
constexpr uint32_t kInterruptsMasked = 0xC0;
constexpr uint32_t kMClassThumb = 1u << 24;

// The table is built once, on first use, and names must match exactly, in capitals. R13 and SP
// share one id, as do R14 and LR; CPSR and XPSR share one too, because a core has one or the other
// and the port knows both as kStatus.
const std::map<std::string, uint64_t>& RegisterNames() {
    static const std::map<std::string, uint64_t> names = [] {
        std::map<std::string, uint64_t> table;
        for (uint64_t i = 0; i < 16; ++i) {
            table["R" + std::to_string(i)] = kFirstCoreRegisterId + i;
        }
        table["SP"] = kFirstCoreRegisterId + 13;
        table["LR"] = kFirstCoreRegisterId + 14;
        table["PC"] = tolvaric::kProgramCounterId;
        table["CPSR"] = tolvaric::kStatusRegisterId;
        table["XPSR"] = tolvaric::kStatusRegisterId;
        return table;
    }();
    return names;
}

// Looks at the byte of a 16-bit 1 that has the lowest address: it is 1 on a little-endian host and
// 0 on a big-endian one.
bool HostBigEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Reverses the bytes of each `width`-byte unit when the two byte orders differ.
void ConvertUnits(uint8_t* bytes, uint64_t count, uint64_t width, bool fromBigEndian, bool toBigEndian) {
    // Reversing is its own inverse, so reads and writes share this function. With width 4, the
    // big-endian bytes 12 34 56 78 become 78 56 34 12; with width 1 nothing changes.
    if (fromBigEndian == toBigEndian) {
        return;
    }
    for (uint64_t unit = 0; unit < count; ++unit) {
        std::reverse(bytes + unit * width, bytes + (unit + 1) * width);
    }
}

// The segment must fit in a single range: one that spans two adjoining ranges is refused. The ends
// are added in 64 bits, since 0xFFFFFF00 + 0x200 would wrap to 0x100 in 32 bits and seem to fit.
bool InRam(const std::vector<MemoryRange>& ram, uint32_t address, uint32_t size) {
    return std::any_of(ram.begin(), ram.end(), [&](const MemoryRange& range) {
        return address >= range.uiStart &&
               uint64_t{address} + size <= uint64_t{range.uiStart} + range.uiLength;
    });
}

std::string HaltText(const Halt& halt) {
    switch (halt.reason) {
        case HaltReason::kFault:
            return FormatText("Target stopped at PC 0x%08X: %s", halt.uiPc, halt.sDetail.c_str());
        case HaltReason::kTimeout:
            return FormatText("Target did not reach a breakpoint within %s (PC 0x%08X)", halt.sDetail.c_str(),
                              halt.uiPc);
        // Also reached for kBreakpoint, when the core halted at an address that is not among the
        // breakpoints the plug-in has set.
        default:
            return FormatText("Target stopped at PC 0x%08X without reaching a breakpoint", halt.uiPc);
    }
}

}  // namespace

// Only a reference to the port is kept, and the destructor still uses it, so the port must outlive
// the host.
DebuggerHost::DebuggerHost(TargetPort& port, std::string installDirectory)
    : m_port(port), m_sInstallDirectory(std::move(installDirectory)) {}

// Takes out the breakpoints still in the target, including those the plug-in has already removed.
// A failure at one must not leave the destructor or keep the others from being cleared. Held
// memory and register writes are dropped here, not sent.
DebuggerHost::~DebuggerHost() {
    for (const uint32_t address : m_installed) {
        try {
            m_port.ClearBreakpoint(address);
        } catch (...) {
        }
    }
}

// The returned pointer refers to m_sAnswer, so it holds good only until the next failure or the
// end of the host.
const char* DebuggerHost::Fail(const std::string& text) {
    m_sAnswer = text;
    return m_sAnswer.c_str();
}

// Runs the operation and turns an exception, PortError included, into the error text a host call
// returns; null means success. Code that may touch the port or throw belongs inside it.
template <typename Operation>
const char* DebuggerHost::Guarded(Operation&& operation) {
    try {
        operation();
        return nullptr;
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

const char* DebuggerHost::GetProperty(const char* name) {
    Count("GetProperty");
    return m_properties.Lookup(name);
}

const char* DebuggerHost::SetProperty(const char* name, const char* value) {
    Count("SetProperty");
    m_properties.Set(name, value);
    return nullptr;
}

const char* DebuggerHost::LoadProgram(const char* file, const char* library, const char* directory) {
    Count("LoadProgram");
    // The parts are joined as directory/library/file. By the rules of std::filesystem, an absolute
    // later part replaces what stands before it.
    return Guarded([&] { LoadProgramFile((std::filesystem::path(directory) / library / file).string()); });
}

// Everything is checked before anything is held for the target, so that a refused program changes nothing
// and the program loaded before stays, with its symbols.
void DebuggerHost::LoadProgramFile(const std::string& path) {
    const std::shared_ptr<const ElfProgram> kept = m_programs.Program(path);
    const ElfProgram& program = *kept;
    if (program.bBigEndian != m_port.BigEndian()) {
        throw std::runtime_error("cannot load " + path + ": its byte order is not the target's");
    }
    const std::vector<MemoryRange> ram = m_port.Ram();
    for (const ElfSegment& segment : program.vSegments) {
        const bool fits = ram.empty() ? segment.uiMemorySize <= kLargestUnknownSegment
                                      : InRam(ram, segment.uiAddress, segment.uiMemorySize);
        if (!fits) {
            throw std::runtime_error(
                FormatText("cannot load %s: its segment at 0x%08X (0x%X bytes) lies outside the target's RAM",
                           path.c_str(), segment.uiAddress, segment.uiMemorySize));
        }
        m_port.CheckWritable(segment.uiAddress, segment.uiMemorySize);
    }
    for (const ElfSegment& segment : program.vSegments) {
        std::vector<uint8_t> image = segment.vBytes;
        image.resize(segment.uiMemorySize, 0);
        m_pendingMemory.Add(segment.uiAddress, image.data(), image.size());
    }
    m_pendingRegisters[CoreRegister::kPc] = program.uiEntry;
    m_knownRegisters[CoreRegister::kPc] = program.uiEntry;
    SetRunState(program.bThumbEntry);
    m_symbols = program.symbols;
    m_sLoadedProgram = path;
}

// For a Thumb entry on a little-endian R-class target the state is 0x13 | 0xC0 | 0x20 = 0xF3. An
// M-class core gets 0x01000000, whatever the entry or byte order.
void DebuggerHost::SetRunState(bool thumbEntry) {
    const uint32_t state = m_port.Profile() == CoreProfile::kMClass
                               ? kMClassThumb
                               : kSupervisorMode | kInterruptsMasked | (thumbEntry ? kCpsrThumb : 0) |
                                     (m_port.BigEndian() ? kCpsrBigEndian : 0);
    // A core that stands in that state already (as a stop reply told) needs no write: its condition flags
    // do not matter to a run from an entry point.
    const auto known = m_knownRegisters.find(CoreRegister::kStatus);
    // The known map also holds values that are still pending, so the write is skipped only when
    // none is pending. A reported CPSR of 0x600000F3 loses its flags to the mask, leaves 0xF3 and
    // needs no write; another mode or an unmasked interrupt does.
    if (m_pendingRegisters.count(CoreRegister::kStatus) == 0 && known != m_knownRegisters.end() &&
        (known->second & ~kStatusConditionFlags) == state) {
        return;
    }
    m_pendingRegisters[CoreRegister::kStatus] = state;
    m_knownRegisters[CoreRegister::kStatus] = state;
}

// On failure `value` is left untouched. Symbols are those of the last program loaded successfully.
const char* DebuggerHost::GetSymbolValue(const char* name, uint64_t* value) {
    Count("GetSymbolValue");
    const auto found = m_symbols.find(name);
    if (found == m_symbols.end()) {
        return Fail(std::string("Symbol ") + name + " not found in the loaded program");
    }
    *value = found->second;
    return nullptr;
}

// The three reserved operations always fail and, unlike the other calls, are not counted.
const char* DebuggerHost::Reserved4() {
    return Fail("Reserved host operation");
}

const char* DebuggerHost::Reserved6() {
    return Fail("Reserved host operation");
}

const char* DebuggerHost::Reserved15() {
    return Fail("Reserved host operation");
}

std::chrono::milliseconds DebuggerHost::RunTimeout() const {
    const std::optional<std::string> text = m_properties.Find(tolvaric::kFlashTimeoutValue);
    if (text && !text->empty() && text->find_first_not_of("0123456789") == std::string::npos &&
        text->size() < 9) {
        const long seconds = std::stol(*text);
        if (seconds > 0) {
            return std::chrono::seconds(seconds);
        }
    }
    return kDefaultRunTimeout;
}

// What the run needs reaches the target first: the held memory, the breakpoints, the registers; a held PC
// goes with the resume itself.
std::string DebuggerHost::RunOnce() {
    // Memory must go before breakpoints: flushing may take software breakpoints out of the area
    // written, and SyncBreakpoints then puts them back. The other way round, the core could run
    // without them.
    FlushMemory();
    SyncBreakpoints();
    std::optional<uint32_t> startAt;
    if (const auto pc = m_pendingRegisters.find(CoreRegister::kPc); pc != m_pendingRegisters.end()) {
        startAt = pc->second;
        // Taken out of the pending registers so that FlushRegisters does not write the PC as well.
        m_pendingRegisters.erase(pc);
    }
    FlushRegisters();
    const Halt halt = m_port.Resume(startAt, RunTimeout());
    // Replaced, not merged: the run may have changed any register, so one the halt did not report
    // has to be read from the target again.
    m_knownRegisters = halt.registers;
    if (halt.reason == HaltReason::kBreakpoint && m_breakpoints.count(halt.uiPc) != 0) {
        m_knownRegisters[CoreRegister::kPc] = halt.uiPc;
        return "";
    }
    // After a fault the port names the faulting instruction, which need not be where the core stands (a
    // server that catches faults on the exception vectors): the PC is read again when asked for.
    return HaltText(halt);
}

const char* DebuggerHost::Run() {
    Count("Run");
    std::string error;
    const char* answer = Guarded([&] { error = RunOnce(); });
    // A text from Guarded means something threw; otherwise RunOnce's own text tells how the run
    // ended, and an empty one means it reached a breakpoint.
    return answer != nullptr ? answer : error.empty() ? nullptr : Fail(error);
}

const char* DebuggerHost::Reset(uint32_t) {
    Count("Reset");
    return Guarded([&] {
        FlushMemory();
        m_pendingRegisters.clear();
        m_knownRegisters.clear();
        m_port.Reset(ResetMode::kHalt);
    });
}

const char* DebuggerHost::SetBreakpoint(uint64_t address) {
    Count("SetBreakpoint");
    if (address >= kAddressLimit) {
        return Fail(FormatText("Breakpoint address 0x%llX is outside the target's address space",
                               static_cast<unsigned long long>(address)));
    }
    // Only noted here; SyncBreakpoints sets it in the target at the next run, so a port's refusal
    // shows up as a failure of Run.
    m_breakpoints.insert(address);
    return nullptr;
}

const char* DebuggerHost::RemoveBreakpoint(uint64_t address) {
    Count("RemoveBreakpoint");
    if (m_breakpoints.erase(address) == 0) {
        return Fail(FormatText("No breakpoint at 0x%08llX", static_cast<unsigned long long>(address)));
    }
    return nullptr;
}

// A breakpoint stays in the target after the plug-in removes it, until a run needs it out: the next program
// usually wants the same exit breakpoint, which then costs nothing.
void DebuggerHost::SyncBreakpoints() {
    // erase returns the next element, so the iterator is advanced by hand only when the breakpoint
    // stays.
    for (auto installed = m_installed.begin(); installed != m_installed.end();) {
        if (m_breakpoints.count(*installed) == 0) {
            m_port.ClearBreakpoint(*installed);
            installed = m_installed.erase(installed);
        } else {
            ++installed;
        }
    }
    // SetBreakpoint has refused addresses beyond 32 bits, so the casts lose nothing. An address
    // joins m_installed only after the port has accepted it, which keeps that set equal to what is
    // in the target if the port throws.
    for (const uint64_t address : m_breakpoints) {
        if (m_installed.count(static_cast<uint32_t>(address)) == 0) {
            m_port.SetBreakpoint(static_cast<uint32_t>(address));
            m_installed.insert(static_cast<uint32_t>(address));
        }
    }
}

void DebuggerHost::CheckRange(uint64_t count, uint64_t address, uint64_t width, bool write) const {
    const bool widthValid = width == 1 || width == 2 || width == 4 || (write && width == 8);
    if (!widthValid) {
        throw std::runtime_error(
            FormatText("Memory unit width %llu is not supported", static_cast<unsigned long long>(width)));
    }
    // In this order nothing wraps, even for an address near 2^64.
    if (address > kAddressLimit || count > kAddressLimit / width || count * width > kAddressLimit - address) {
        throw std::runtime_error(FormatText("Memory access at 0x%llX exceeds the target's address space",
                                            static_cast<unsigned long long>(address)));
    }
}

void DebuggerHost::FlushMemory() {
    for (const PendingWrites::Run& run : m_pendingMemory.Runs()) {
        // A software breakpoint in the way (any of its bytes) is taken out first; the next run puts it back.
        if (!m_port.BreakpointsKeepMemory()) {
            for (auto installed = m_installed.begin(); installed != m_installed.end();) {
                if (uint64_t{*installed} + kSoftwareBreakpointSize > run.uiAddress &&
                    *installed < run.End()) {
                    m_port.ClearBreakpoint(*installed);
                    installed = m_installed.erase(installed);
                } else {
                    ++installed;
                }
            }
        }
        m_port.WriteMemory(run.uiAddress, run.vBytes.data(), run.vBytes.size());
    }
    m_pendingMemory.Clear();
}

// The known values are kept, since they are now what the core holds. A held PC is written here
// too, unless RunOnce has taken it out first.
void DebuggerHost::FlushRegisters() {
    for (const auto& [reg, value] : m_pendingRegisters) {
        m_port.WriteRegister(reg, value);
    }
    m_pendingRegisters.clear();
}

void DebuggerHost::Flush() {
    FlushMemory();
    FlushRegisters();
}

// Leaves the target with everything written and no breakpoint of this host in it. The plug-in's
// own list of breakpoints stays, so a later run would set them again.
void DebuggerHost::ReleaseTarget() {
    Flush();
    for (auto installed = m_installed.begin(); installed != m_installed.end();) {
        m_port.ClearBreakpoint(*installed);
        installed = m_installed.erase(installed);
    }
}

const char* DebuggerHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t,
                                     uint64_t width) {
    Count("ReadMemory");
    return Guarded([&] {
        CheckRange(count, address, width, false);
        auto* bytes = static_cast<uint8_t*>(buffer);
        const auto start = static_cast<uint32_t>(address);
        const size_t size = static_cast<size_t>(count * width);
        // Three cases. With 0x1000 to 0x100F held, 4 bytes at 0x1004 are answered without the
        // target. 0x20 bytes at 0x1000 are only partly held, so the held writes go out first and
        // the target then has the newest bytes. A read that touches nothing held goes straight to
        // the target and leaves the writes held.
        if (!m_pendingMemory.Answer(start, bytes, size)) {
            if (m_pendingMemory.Overlaps(start, size)) {
                FlushMemory();
            }
            m_port.ReadMemory(start, bytes, size);
        }
        // Held bytes are already in the target's order, like those read from it, so both ways need
        // the same conversion.
        ConvertUnits(bytes, count, width, m_port.BigEndian(), HostBigEndian());
        m_counters.ullBytesRead += size;
    });
}

const char* DebuggerHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t,
                                      uint64_t width) {
    Count("WriteMemory");
    return Guarded([&] {
        CheckRange(count, address, width, true);
        const auto* source = static_cast<const uint8_t*>(buffer);
        // Copied because the units are converted in place and the caller's buffer is const.
        std::vector<uint8_t> bytes(source, source + count * width);
        ConvertUnits(bytes.data(), count, width, HostBigEndian(), m_port.BigEndian());
        // The bytes reach the target later, so a refusal the port can foresee is raised now, in
        // the call that caused it, and before anything is held or counted.
        m_port.CheckWritable(static_cast<uint32_t>(address), bytes.size());
        m_pendingMemory.Add(static_cast<uint32_t>(address), bytes.data(), bytes.size());
        m_counters.ullBytesWritten += bytes.size();
    });
}

const char* DebuggerHost::GetRegisterId(const char* name, uint64_t* id) {
    Count("GetRegisterId");
    const auto found = RegisterNames().find(name);
    if (found == RegisterNames().end()) {
        return Fail(std::string("Unknown register ") + name);
    }
    *id = found->second;
    return nullptr;
}

// Ids from the first core register up to the PC map by their distance: the first id is R0, the
// first plus 13 is SP. The status register has an id of its own. Any other id gives nullopt, which
// the callers report as unknown.
std::optional<CoreRegister> DebuggerHost::CoreRegisterOf(uint64_t id) const {
    if (id >= kFirstCoreRegisterId && id <= tolvaric::kProgramCounterId) {
        return GeneralRegister(static_cast<unsigned>(id - kFirstCoreRegisterId));
    }
    if (id == tolvaric::kStatusRegisterId) {
        return CoreRegister::kStatus;
    }
    return std::nullopt;
}

// A known value may be a write that has not reached the target yet, so a read after a write sees
// the new value. Otherwise the port is asked once, and the answer serves until a run or reset
// makes it stale.
uint32_t DebuggerHost::ReadCoreRegister(CoreRegister reg) {
    if (const auto known = m_knownRegisters.find(reg); known != m_knownRegisters.end()) {
        return known->second;
    }
    const uint32_t value = m_port.ReadRegister(reg);
    m_knownRegisters[reg] = value;
    return value;
}

const char* DebuggerHost::ReadRegister(uint64_t id, uint64_t* value) {
    Count("ReadRegister");
    // This register lives in the host alone: reads and writes of it use a member and never reach
    // the port.
    if (id == tolvaric::kDapRegisterId) {
        *value = m_ullDapRegister;
        return nullptr;
    }
    const std::optional<CoreRegister> reg = CoreRegisterOf(id);
    if (!reg) {
        return Fail(FormatText("Unknown register id %llu", static_cast<unsigned long long>(id)));
    }
    return Guarded([&] { *value = ReadCoreRegister(*reg); });
}

const char* DebuggerHost::WriteRegister(uint64_t id, uint64_t value) {
    Count("WriteRegister");
    if (id == tolvaric::kDapRegisterId) {
        m_ullDapRegister = value;
        return nullptr;
    }
    const std::optional<CoreRegister> reg = CoreRegisterOf(id);
    if (!reg) {
        return Fail(FormatText("Unknown register id %llu", static_cast<unsigned long long>(id)));
    }
    if (value >= kAddressLimit) {
        return Fail(FormatText("Register value 0x%llX does not fit the 32-bit register",
                               static_cast<unsigned long long>(value)));
    }
    // Held until a run or flush; a second write to the same register before that replaces the
    // first. The known map gets the value as well, so that reads agree.
    m_pendingRegisters[*reg] = static_cast<uint32_t>(value);
    m_knownRegisters[*reg] = static_cast<uint32_t>(value);
    return nullptr;
}

// The progress, error and message calls pass their arguments to a callback if one is set, and
// succeed either way.
const char* DebuggerHost::BeginProgress(const char* title) {
    Count("BeginProgress");
    if (onBeginProgress) {
        onBeginProgress(title);
    }
    return nullptr;
}

const char* DebuggerHost::UpdateProgress(uint32_t percent, const char* text) {
    Count("UpdateProgress");
    if (onUpdateProgress) {
        onUpdateProgress(percent, text);
    }
    return nullptr;
}

const char* DebuggerHost::EndProgress() {
    Count("EndProgress");
    if (onEndProgress) {
        onEndProgress();
    }
    return nullptr;
}

const char* DebuggerHost::ReportError(const char* text) {
    Count("ReportError");
    if (onError) {
        onError(text);
    }
    return nullptr;
}

const char* DebuggerHost::DisplayMessage(const char* text) {
    Count("DisplayMessage");
    if (onMessage) {
        onMessage(text);
    }
    return nullptr;
}

const char* DebuggerHost::GetInstallDirectory() {
    Count("GetInstallDirectory");
    // Points at the member itself, not at m_sAnswer, so a later failure does not overwrite it.
    return m_sInstallDirectory.c_str();
}

const char* DebuggerHost::Yield(uint32_t) {
    Count("Yield");
    // The callback asks for a stop by returning a text, which becomes this call's error; an empty
    // text, or no callback, lets the plug-in go on.
    const std::string abort = onYield ? onYield() : std::string();
    return abort.empty() ? nullptr : Fail(abort);
}

}  // namespace hostkit
