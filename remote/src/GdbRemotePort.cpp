#include "remote/GdbRemotePort.h"

#include <algorithm>

#include "DurationText.h"
#include "common/TextFormat.h"
#include "remote/MemoryMap.h"
#include "tolvaric/HostRegisterIds.h"

namespace remote {
namespace {

// The 32-bit word whose four bytes, in that byte order, are `bytes`.
uint32_t WordOf(const uint8_t* bytes, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t{bytes[i]} << (8 * (bigEndian ? 3 - i : i));
    }
    return value;
}

using hostkit::CoreRegister;
using hostkit::Halt;
using hostkit::HaltReason;

// An exception vector of an R-class core, what reaching it means, and how far past the faulting instruction
// the exception's link register points, in ARM and in Thumb state.
struct FaultVector {
    uint32_t uiAddress;
    const char* pKind;
    uint32_t uiArmReturnOffset;
    uint32_t uiThumbReturnOffset;
};
// A data abort caused by the instruction at 0x8000 leaves the link register at 0x8008, and
// subtracting 8 leads back to it. The vector addresses are those of a table at address 0.
constexpr FaultVector kFaultVectors[] = {
    {0x04, "undefined instruction", 4, 2},
    {0x0C, "prefetch abort", 4, 4},
    {0x10, "data abort", 8, 8},
};

const FaultVector* FaultVectorAt(uint32_t address) {
    for (const FaultVector& vector : kFaultVectors) {
        if (vector.uiAddress == address) {
            return &vector;
        }
    }
    return nullptr;
}

// The signals a server may report a fault with.
const char* FaultSignalName(unsigned signal) {
    switch (signal) {
        case kSignalIllegal:
            return "SIGILL";
        case kSignalBus:
            return "SIGBUS";
        case kSignalSegmentation:
            return "SIGSEGV";
        default:
            return nullptr;
    }
}

// A server that takes one client at a time may accept a second one and close its connection at once.
const ServerFeatures& Supported(GdbRemoteClient& client) {
    try {
        return client.QuerySupported();
    } catch (const ServerClosed&) {
        throw ServerClosed(
            FormatText("the GDB server at %s closed the connection before it answered: another "
                       "debugger may hold the server",
                       client.Peer().c_str()));
    }
}

// Where an M-class core's vector table lies (VTOR), the HardFault handler's entry in it, and what an
// erased entry holds (no handler to catch).
constexpr uint32_t kVectorTableOffset = 0xE000ED08;
constexpr uint32_t kHardFaultVector = 0x0C;
constexpr uint32_t kErasedHandler = 0xFFFFFFFE;
// The exception number in xPSR, and the stacked PC's place in an exception frame.
constexpr uint32_t kExceptionNumberMask = 0x1FF;
constexpr uint32_t kStackedPcOffset = 0x18;

std::string ExceptionName(unsigned exception) {
    static const char* const kNames[] = {"NMI", "HardFault", "MemManage fault", "BusFault", "UsageFault"};
    return exception >= 2 && exception <= 6 ? kNames[exception - 2] : FormatText("exception %u", exception);
}

GdbRemoteClient& Negotiated(GdbRemoteClient& client) {
    if (Supported(client).bNoAckMode) {
        client.StartNoAckMode();
    }
    return client;
}

// A monitor command, failed where the server's reply says so.
void RunMonitor(GdbRemoteClient& client, const GdbServerSettings& settings, const std::string& command) {
    const std::optional<std::string> reply = client.RunMonitorCommand(command);
    if (reply && !settings.sMonitorFailure.empty() && *reply == settings.sMonitorFailure) {
        throw hostkit::PortError(FormatText("the monitor command \"%s\" failed on %s at %s", command.c_str(),
                                            settings.sName.c_str(), client.Peer().c_str()));
    }
}

// A probe's target is found and attached to first, where the server has none until then.
GdbRemoteClient& Attached(GdbRemoteClient& client, const GdbServerSettings& settings) {
    if (!settings.vAttachCommands.empty()) {
        for (const std::string& command : settings.vAttachCommands) {
            RunMonitor(client, settings, command);
        }
        client.Attach(1);
    }
    return client;
}

CoreRegisterMap DescribedRegisters(GdbRemoteClient& client) {
    if (!client.Features().bTargetDescription) {
        throw hostkit::PortError(
            FormatText("the GDB server at %s offers no target description (qXfer:features:read)",
                       client.Peer().c_str()));
    }
    return CoreRegisterMap(
        ReadTargetDescription([&](const std::string& name) { return client.ReadFeatureDocument(name); }));
}

}  // namespace

GdbRemotePort::GdbRemotePort(std::unique_ptr<ByteStream> stream, GdbServerSettings settings)
    : m_settings(std::move(settings)),
      m_pOwnClient(std::make_unique<GdbRemoteClient>(std::move(stream), m_settings.replyTimeout)),
      m_client(Attached(Negotiated(*m_pOwnClient), m_settings)),
      m_registers(DescribedRegisters(m_client)) {
    ReadTarget();
}

// Borrows a client that must outlive the port and whose features have already been read: nothing
// is negotiated here, and the destructor does not detach it.
GdbRemotePort::GdbRemotePort(GdbRemoteClient& client, GdbServerSettings settings)
    : m_settings(std::move(settings)), m_client(client), m_registers(DescribedRegisters(m_client)) {
    ReadTarget();
}

void GdbRemotePort::ReadTarget() {
    if (m_client.Features().bMemoryMap) {
        m_ram = ReadMemoryMapRam(m_client.ReadMemoryMap());
    }
    m_bVContContinue = m_client.Features().bVContSupported && m_client.QueryVContContinue();
    if (m_settings.bHardwareBreakpointsWhereOffered && m_client.Features().bHardwareBreakpoints) {
        m_settings.breakpoints = BreakpointType::kHardware;
    }
    m_bBigEndian = DataBigEndian();
    MatchDataByteOrder();
}

GdbRemotePort::~GdbRemotePort() {
    try {
        // Removed while the connection is still attached, so the target does not keep vector
        // breakpoints that nobody waits for.
        LiftFaultCatch(0, uint64_t{1} << 32);
        if (m_pOwnClient) {
            m_client.Detach();
        }
    } catch (...) {
        // The connection may already be gone; there is nothing left to undo then.
    }
}

// A software breakpoint may be an instruction written into the target's memory; a hardware one
// leaves memory alone.
bool GdbRemotePort::BreakpointsKeepMemory() const {
    return m_settings.breakpoints == BreakpointType::kHardware || m_settings.bSoftwareBreakpointsKeepMemory;
}

void GdbRemotePort::ReadMemory(uint32_t address, uint8_t* bytes, size_t count) {
    m_client.ReadMemory(address, bytes, count);
}

void GdbRemotePort::WriteMemory(uint32_t address, const uint8_t* bytes, size_t count) {
    if (m_settings.faultBreakpoints == BreakpointType::kSoftware &&
        !m_settings.bSoftwareBreakpointsKeepMemory) {
        LiftFaultCatch(address, count);
    }
    m_client.WriteMemory(address, bytes, count);
}

uint32_t GdbRemotePort::ReadRegister(CoreRegister reg) {
    const uint32_t value = ReadCoreRegister(reg);
    if (reg == CoreRegister::kStatus) {
        m_status = value;
    }
    return value;
}

// Asks for the single register first. Once the server shows that it has no `p` packet, this and
// later reads cut the value out of the whole `g` reply.
uint32_t GdbRemotePort::ReadCoreRegister(CoreRegister reg) {
    if (m_bSingleReads) {
        if (const std::optional<std::vector<uint8_t>> value =
                m_client.ReadRegister(m_registers.Register(reg))) {
            return Decode(*value);
        }
        m_bSingleReads = false;
    }
    const std::vector<uint8_t> all = m_client.ReadAllRegisters();
    const size_t offset = AllRegistersOffset(all, reg);
    return Decode(std::vector<uint8_t>(all.begin() + offset, all.begin() + offset + 4));
}

void GdbRemotePort::WriteRegister(CoreRegister reg, uint32_t value) {
    if (reg == CoreRegister::kStatus) {
        // If the write throws, the cache stays empty and Status reads the register again instead
        // of trusting an outdated value.
        m_status.reset();  // until the write is through
    }
    WriteCoreRegister(reg, value);
    if (reg == CoreRegister::kStatus) {
        m_status = value;
    }
}

void GdbRemotePort::WriteCoreRegister(CoreRegister reg, uint32_t value) {
    const std::vector<uint8_t> bytes = Encode(value);
    if (m_bSingleWrites && m_client.WriteRegister(m_registers.Register(reg), bytes)) {
        return;
    }
    // Without `P` the whole set is read, four bytes are replaced and everything is written back,
    // so the other registers keep the values just read.
    m_bSingleWrites = false;
    std::vector<uint8_t> all = m_client.ReadAllRegisters();
    std::copy(bytes.begin(), bytes.end(), all.begin() + AllRegistersOffset(all, reg));
    m_client.WriteAllRegisters(all);
}

void GdbRemotePort::SetBreakpoint(uint32_t address) {
    // A vector caught with the host's type of breakpoint holds the one the host asks for already.
    if (m_settings.faultBreakpoints != m_settings.breakpoints || m_faultCatch.erase(address) == 0) {
        m_client.InsertBreakpoint(m_settings.breakpoints, address, BreakpointKind());
    }
    m_breakpoints.insert(address);
}

void GdbRemotePort::ClearBreakpoint(uint32_t address) {
    m_client.RemoveBreakpoint(m_settings.breakpoints, address, BreakpointKind());
    // With the address out of m_breakpoints, the next run arms a fault vector there again if
    // faults are to be caught.
    m_breakpoints.erase(address);
}

Halt GdbRemotePort::Resume(std::optional<uint32_t> startAt, std::chrono::milliseconds timeout) {
    ArmFaultCatch();
    // The instruction set the run starts in, where a caught fault's PC needs it.
    const bool needsThumb =
        Profile() == hostkit::CoreProfile::kRClass && m_settings.bCatchFaults && !m_bFaultCatchSettled;
    m_bThumbRun = needsThumb && (Status() & hostkit::kCpsrThumb) != 0;
    // Servers differ on "c ADDR" (some ignore the address): the PC is written like any register, and the
    // instruction set comes from the status register the host wrote.
    if (startAt) {
        WriteCoreRegister(CoreRegister::kPc, *startAt);
    }
    m_status.reset();  // the run changes it
    if (m_bVContContinue) {
        m_client.ContinueAll();
    } else {
        m_client.Continue();
    }
    std::optional<StopReply> stop = m_client.WaitForStop(timeout);
    const bool interrupted = !stop;
    if (interrupted) {
        m_client.Interrupt();
        stop = m_client.WaitForStop(m_settings.interruptTimeout);
    }
    if (!stop) {
        throw hostkit::PortError(
            FormatText("the GDB server at %s did not stop the target within %s of an interrupt",
                       m_client.Peer().c_str(), DurationText(m_settings.interruptTimeout).c_str()));
    }
    return Classify(*stop, interrupted, timeout);
}

void GdbRemotePort::Reset(hostkit::ResetMode mode) {
    if (mode == hostkit::ResetMode::kRun) {
        ResetToRun();
    } else {
        ResetToHalt();
    }
}

void GdbRemotePort::ResetToHalt() {
    for (const std::string& command : m_settings.vResetCommands) {
        RunMonitor(m_client, m_settings, command);
    }
    Attached(m_client, m_settings);
    m_status.reset();
    m_bBigEndian = DataBigEndian();
    MatchDataByteOrder();
}

void GdbRemotePort::ResetToRun() {
    LiftFaultCatch(0, uint64_t{1} << 32);
    for (const std::string& command : m_settings.vResetRunCommands) {
        RunMonitor(m_client, m_settings, command);
    }
    m_status.reset();
}

uint32_t GdbRemotePort::Status() {
    return m_status ? *m_status : ReadRegister(CoreRegister::kStatus);
}

// A core whose byte order the user gave gets CPSR.E to match, so that its data accesses and register 528
// tell that order (QEMU starts every core little-endian; a board strapped for it already has E set).
void GdbRemotePort::MatchDataByteOrder() {
    if (!m_settings.bigEndian || Profile() != hostkit::CoreProfile::kRClass) {
        return;
    }
    const uint32_t status = Status();
    if (((status & hostkit::kCpsrBigEndian) != 0) != m_bBigEndian) {
        // The bit is known to differ here, so the exclusive-or sets it right and leaves the other
        // status bits alone.
        WriteRegister(CoreRegister::kStatus, status ^ hostkit::kCpsrBigEndian);
    }
}

bool GdbRemotePort::DataBigEndian() {
    if (m_settings.bigEndian) {
        return *m_settings.bigEndian;
    }
    if (Profile() == hostkit::CoreProfile::kRClass &&
        m_settings.registerOrder == RegisterByteOrder::kLittleEndian) {
        return (ReadRegister(CoreRegister::kStatus) & tolvaric::kBigEndianStatusBit) != 0;
    }
    if (!m_bHostInfoAsked) {
        m_bHostInfoAsked = true;
        try {
            m_hostInfo = m_client.QueryHostInfo().value_or(HostInfo{});
        } catch (const ServerClosed&) {
            throw;
        } catch (const hostkit::PortError&) {
            // A server that answers the query with an error tells nothing; the user is asked for the core.
        }
    }
    if (m_hostInfo.bigEndian) {
        return *m_hostInfo.bigEndian;
    }
    throw UnknownByteOrder(
        FormatText("cannot tell the data byte order of the target behind the GDB server at %s: give the "
                   "core's byte order",
                   m_client.Peer().c_str()));
}

uint32_t GdbRemotePort::Decode(const std::vector<uint8_t>& bytes) const {
    return WordOf(bytes.data(), m_settings.registerOrder == RegisterByteOrder::kTargetOrder && m_bBigEndian);
}

// The inverse of Decode, with the same choice of order, so a value written and read back is
// unchanged.
std::vector<uint8_t> GdbRemotePort::Encode(uint32_t value) const {
    const bool bigEndian = m_settings.registerOrder == RegisterByteOrder::kTargetOrder && m_bBigEndian;
    std::vector<uint8_t> bytes(4);
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * (bigEndian ? 3 - i : i)));
    }
    return bytes;
}

// Checks the length the server really sent before callers index into it, both for reading and for
// replacing a value.
size_t GdbRemotePort::AllRegistersOffset(const std::vector<uint8_t>& all, CoreRegister reg) const {
    const size_t offset = m_registers.AllRegistersOffset(reg);
    if (all.size() < offset + 4) {
        throw hostkit::PortError(
            FormatText("reading the registers (g): the GDB server sent %zu bytes, without %s", all.size(),
                       m_registers.Register(reg).sName.c_str()));
    }
    return offset;
}

// Thumb breakpoints on M-class cores; R-class code is taken to be ARM code.
unsigned GdbRemotePort::BreakpointKind() const {
    return Profile() == hostkit::CoreProfile::kMClass ? 2 : 4;
}

void GdbRemotePort::ArmFaultCatch() {
    if (!m_settings.bCatchFaults || m_bFaultCatchSettled) {
        return;
    }
    if (Profile() == hostkit::CoreProfile::kMClass) {
        ArmMClassFaultCatch();
        return;
    }
    for (const FaultVector& vector : kFaultVectors) {
        if (m_breakpoints.count(vector.uiAddress) == 0 && m_faultCatch.count(vector.uiAddress) == 0 &&
            !InsertFaultBreakpoint(vector.uiAddress)) {
            return;
        }
    }
}

void GdbRemotePort::ArmMClassFaultCatch() {
    if (m_settings.mClassFaults == MClassFaultCatch::kByServer) {
        return;
    }
    if (m_settings.mClassFaults == MClassFaultCatch::kMonitorCommands) {
        m_bFaultCatchSettled = true;  // on for the whole session
        try {
            for (const std::string& command : m_settings.vMClassCatchCommands) {
                RunMonitor(m_client, m_settings, command);
            }
        } catch (const hostkit::PortError& error) {
            m_sNotes += std::string(error.what()) +
                        ": a fault in a flash algorithm ends its run only at the time-out\n";
        }
        return;
    }
    // The handler may change as flash is programmed: it is read at every run.
    if (!m_vectorTable) {
        m_vectorTable = ReadWord(kVectorTableOffset) & ~uint32_t{0x7F};
    }
    const uint32_t handler = ReadWord(*m_vectorTable + kHardFaultVector) & ~uint32_t{1};
    LiftFaultCatch(0, uint64_t{1} << 32, handler);
    if (handler != kErasedHandler && m_breakpoints.count(handler) == 0 && m_faultCatch.count(handler) == 0) {
        InsertFaultBreakpoint(handler);
    }
}

bool GdbRemotePort::InsertFaultBreakpoint(uint32_t address) {
    if (m_client.TryInsertBreakpoint(m_settings.faultBreakpoints, address, BreakpointKind())) {
        m_faultCatch.insert(address);
        return true;
    }
    m_bFaultCatchSettled = true;
    m_sNotes += FormatText(
        "%s at %s takes no %s breakpoints on the exception vectors: a fault in a flash algorithm ends its "
        "run only at the time-out\n",
        m_settings.sName.c_str(), m_client.Peer().c_str(),
        m_settings.faultBreakpoints == BreakpointType::kHardware ? "hardware" : "software");
    return false;
}

uint32_t GdbRemotePort::ReadWord(uint32_t address) {
    uint8_t bytes[4];
    m_client.ReadMemory(address, bytes, sizeof bytes);
    return WordOf(bytes, m_bBigEndian);
}

std::string GdbRemotePort::TakeConsoleOutput() {
    std::string output = m_client.TakeConsoleOutput() + m_sNotes;
    m_sNotes.clear();
    return output;
}

// Takes out the vector breakpoints in the way of `count` bytes at `address` but the one at `kept`; the next
// run sets them again.
void GdbRemotePort::LiftFaultCatch(uint32_t address, uint64_t count, std::optional<uint32_t> kept) {
    const uint64_t end = address + count;
    for (auto vector = m_faultCatch.begin(); vector != m_faultCatch.end();) {
        if (*vector + uint64_t{BreakpointKind()} > address && *vector < end && *vector != kept) {
            m_client.RemoveBreakpoint(m_settings.faultBreakpoints, *vector, BreakpointKind());
            vector = m_faultCatch.erase(vector);
        } else {
            ++vector;
        }
    }
}

Halt GdbRemotePort::Classify(const StopReply& stop, bool interrupted, std::chrono::milliseconds timeout) {
    Halt halt;
    halt.registers = Expedited(stop);
    if (const auto status = halt.registers.find(CoreRegister::kStatus); status != halt.registers.end()) {
        m_status = status->second;
    }
    halt.uiPc = StopPc(stop);
    const FaultVector* vector = m_faultCatch.count(halt.uiPc) != 0 ? FaultVectorAt(halt.uiPc) : nullptr;
    const char* faultSignal = FaultSignalName(stop.uiCode);
    if (vector != nullptr) {
        halt.reason = HaltReason::kFault;
        halt.uiPc = ReadRegister(CoreRegister::kLr) -
                    (m_bThumbRun ? vector->uiThumbReturnOffset : vector->uiArmReturnOffset);
        halt.sDetail = vector->pKind;
    } else if (stop.uiCode == kSignalTrap && m_breakpoints.count(halt.uiPc) != 0) {
        halt.reason = HaltReason::kBreakpoint;
    } else if (const unsigned exception = HandlerException(stop, interrupted); exception != 0) {
        // The core stands at the entry of the exception's handler; the faulting instruction's address is the
        // PC in the frame the exception stacked.
        halt.reason = HaltReason::kFault;
        halt.sDetail = ExceptionName(exception);
        halt.uiPc = ReadWord(ReadRegister(CoreRegister::kSp) + kStackedPcOffset);
    } else if (interrupted) {
        halt.reason = HaltReason::kTimeout;
        halt.sDetail = DurationText(timeout);
    } else if (faultSignal != nullptr) {
        halt.reason = HaltReason::kFault;
        halt.sDetail = faultSignal;
    } else {
        halt.reason = HaltReason::kOther;
        halt.sDetail = FormatText("signal %u", stop.uiCode);
    }
    return halt;
}

// The exception an M-class core took where it stopped with a trap at no breakpoint of the host's: its
// xPSR's exception number (0 in thread mode, where algorithms run).
unsigned GdbRemotePort::HandlerException(const StopReply& stop, bool interrupted) {
    if (Profile() != hostkit::CoreProfile::kMClass || interrupted || stop.uiCode != kSignalTrap) {
        return 0;
    }
    return Status() & kExceptionNumberMask;
}

// The core registers whose values the stop reply carries.
std::map<CoreRegister, uint32_t> GdbRemotePort::Expedited(const StopReply& stop) const {
    std::map<CoreRegister, uint32_t> values;
    for (unsigned i = 0; i < hostkit::kCoreRegisterCount; ++i) {
        const CoreRegister reg = hostkit::GeneralRegister(i);
        const auto sent = stop.registers.find(m_registers.Register(reg).uiNumber);
        // A value that is not four bytes long is left out, because Decode reads exactly four.
        if (sent != stop.registers.end() && sent->second.size() == 4) {
            values[reg] = Decode(sent->second);
        }
    }
    return values;
}

// The PC from the stop reply when the server sent it along, else read.
uint32_t GdbRemotePort::StopPc(const StopReply& stop) {
    const auto sent = stop.registers.find(m_registers.Register(CoreRegister::kPc).uiNumber);
    if (sent != stop.registers.end() && sent->second.size() == 4) {
        return Decode(sent->second);
    }
    return ReadRegister(CoreRegister::kPc);
}

}  // namespace remote
