#include "sim/SimHost.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/TextFormat.h"
#include "sim/ElfProgram.h"

namespace sim {
namespace {

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;

const std::map<std::string, uint64_t>& RegisterNames() {
    static const std::map<std::string, uint64_t> names = [] {
        std::map<std::string, uint64_t> table;
        for (uint64_t i = 0; i < 16; ++i) {
            table["R" + std::to_string(i)] = kFirstCoreRegisterId + i;
        }
        table["SP"] = kFirstCoreRegisterId + 13;
        table["LR"] = kFirstCoreRegisterId + 14;
        table["PC"] = kProgramCounterId;
        table["CPSR"] = kStatusRegisterId;
        return table;
    }();
    return names;
}

// Unicorn register of a core register id below the PC.
int CoreRegister(uint64_t id) {
    const uint64_t index = id - kFirstCoreRegisterId;
    return index < 13 ? UC_ARM_REG_R0 + static_cast<int>(index) : index == 13 ? UC_ARM_REG_SP : UC_ARM_REG_LR;
}

bool HostBigEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Reverses the bytes of each `width`-byte unit when the two byte orders differ.
void ConvertUnits(uint8_t* bytes, uint64_t count, uint64_t width, bool fromBigEndian, bool toBigEndian) {
    if (fromBigEndian == toBigEndian) {
        return;
    }
    for (uint64_t unit = 0; unit < count; ++unit) {
        std::reverse(bytes + unit * width, bytes + (unit + 1) * width);
    }
}

// Whether [address, address + size) lies inside one RAM area of `chip`.
bool InRam(const ChipDescription& chip, uint32_t address, uint32_t size) {
    return std::any_of(chip.vRam.begin(), chip.vRam.end(), [&](const MemoryRegion& ram) {
        return address >= ram.uiStart && uint64_t{address} + size <= uint64_t{ram.uiStart} + ram.uiLength;
    });
}

// Writes `size` zero bytes from `address`, a page at a time.
void ZeroFill(SimulatedDevice& device, uint32_t address, uint32_t size) {
    static const std::vector<uint8_t> zeros(0x1000, 0);
    for (uint32_t done = 0; done < size;) {
        const uint32_t piece = std::min<uint32_t>(size - done, static_cast<uint32_t>(zeros.size()));
        device.WriteMemory(address + done, zeros.data(), piece);
        done += piece;
    }
}

}  // namespace

std::string BuiltTreeDirectory() {
    return TOLVARIC_BUILT_TREE;
}

SimHost::SimHost(SimulatedDevice& device, std::string installDirectory)
    : m_device(device), m_sInstallDirectory(std::move(installDirectory)) {}

const char* SimHost::Fail(const std::string& text) {
    m_sAnswer = text;
    return m_sAnswer.c_str();
}

template <typename Operation>
const char* SimHost::Guarded(Operation&& operation) {
    try {
        operation();
        return nullptr;
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

const char* SimHost::GetProperty(const char* name) {
    Count("GetProperty");
    return m_properties.Lookup(name);
}

const char* SimHost::SetProperty(const char* name, const char* value) {
    Count("SetProperty");
    m_properties.Set(name, value);
    return nullptr;
}

const char* SimHost::LoadProgram(const char* file, const char* library, const char* directory) {
    Count("LoadProgram");
    return Guarded([&] { LoadProgramFile((std::filesystem::path(directory) / library / file).string()); });
}

void SimHost::LoadProgramFile(const std::string& path) {
    const ElfProgram program = LoadElfProgram(path);
    if (program.bBigEndian != m_device.BigEndian()) {
        throw std::runtime_error("cannot load " + path + ": its byte order is not the target's");
    }
    for (const ElfSegment& segment : program.vSegments) {
        if (!InRam(m_device.Chip(), segment.uiAddress, segment.uiMemorySize)) {
            throw std::runtime_error(
                FormatText("cannot load %s: its segment at 0x%08X (0x%X bytes) lies outside the target's RAM",
                           path.c_str(), segment.uiAddress, segment.uiMemorySize));
        }
    }
    for (const ElfSegment& segment : program.vSegments) {
        m_device.WriteMemory(segment.uiAddress, segment.vBytes.data(), segment.vBytes.size());
        ZeroFill(m_device, segment.uiAddress + static_cast<uint32_t>(segment.vBytes.size()),
                 segment.uiMemorySize - static_cast<uint32_t>(segment.vBytes.size()));
    }
    m_device.Processor().SetProgramCounter(program.uiEntry);
    m_symbols = program.symbols;
    m_sLoadedProgram = path;
}

const char* SimHost::GetSymbolValue(const char* name, uint64_t* value) {
    Count("GetSymbolValue");
    const auto found = m_symbols.find(name);
    if (found == m_symbols.end()) {
        return Fail(std::string("Symbol ") + name + " not found in the loaded program");
    }
    *value = found->second;
    return nullptr;
}

const char* SimHost::Reserved4() {
    return Fail("Reserved host operation");
}

const char* SimHost::Reserved6() {
    return Fail("Reserved host operation");
}

const char* SimHost::Reserved15() {
    return Fail("Reserved host operation");
}

const char* SimHost::Run() {
    Count("Run");
    const uint64_t before = m_device.Processor().InstructionsExecuted();
    std::set<uint32_t> stops;
    for (uint64_t address : m_breakpoints) {
        stops.insert(static_cast<uint32_t>(address));
    }
    std::string error;
    const char* answer = Guarded([&] { error = m_device.Run(stops, m_ullBudget); });
    m_counters.ullInstructions += m_device.Processor().InstructionsExecuted() - before;
    return answer != nullptr ? answer : error.empty() ? nullptr : Fail(error);
}

const char* SimHost::Reset(uint32_t) {
    Count("Reset");
    return Guarded([&] { m_device.Reset(); });
}

const char* SimHost::SetBreakpoint(uint64_t address) {
    Count("SetBreakpoint");
    if (address >= kAddressLimit) {
        return Fail(FormatText("Breakpoint address 0x%llX is outside the target's address space",
                               static_cast<unsigned long long>(address)));
    }
    m_breakpoints.insert(address);
    return nullptr;
}

const char* SimHost::RemoveBreakpoint(uint64_t address) {
    Count("RemoveBreakpoint");
    if (m_breakpoints.erase(address) == 0) {
        return Fail(FormatText("No breakpoint at 0x%08llX", static_cast<unsigned long long>(address)));
    }
    return nullptr;
}

void SimHost::CheckRange(uint64_t count, uint64_t address, uint64_t width, bool write) const {
    const bool widthValid = width == 1 || width == 2 || width == 4 || (write && width == 8);
    if (!widthValid) {
        throw std::runtime_error(
            FormatText("Memory unit width %llu is not supported", static_cast<unsigned long long>(width)));
    }
    if (count > kAddressLimit / width || address + count * width > kAddressLimit) {
        throw std::runtime_error(FormatText("Memory access at 0x%llX exceeds the target's address space",
                                            static_cast<unsigned long long>(address)));
    }
}

const char* SimHost::ReadMemory(void* buffer, uint64_t count, uint64_t address, uint16_t, uint64_t width) {
    Count("ReadMemory");
    return Guarded([&] {
        CheckRange(count, address, width, false);
        auto* bytes = static_cast<uint8_t*>(buffer);
        m_device.ReadMemory(static_cast<uint32_t>(address), bytes, count * width);
        ConvertUnits(bytes, count, width, m_device.BigEndian(), HostBigEndian());
        m_counters.ullBytesRead += count * width;
    });
}

const char* SimHost::WriteMemory(const void* buffer, uint64_t count, uint64_t address, uint16_t,
                                 uint64_t width) {
    Count("WriteMemory");
    return Guarded([&] {
        CheckRange(count, address, width, true);
        const auto* source = static_cast<const uint8_t*>(buffer);
        std::vector<uint8_t> bytes(source, source + count * width);
        ConvertUnits(bytes.data(), count, width, HostBigEndian(), m_device.BigEndian());
        m_device.WriteMemory(static_cast<uint32_t>(address), bytes.data(), bytes.size());
        m_counters.ullBytesWritten += bytes.size();
    });
}

const char* SimHost::GetRegisterId(const char* name, uint64_t* id) {
    Count("GetRegisterId");
    const auto found = RegisterNames().find(name);
    if (found == RegisterNames().end()) {
        return Fail(std::string("Unknown register ") + name);
    }
    *id = found->second;
    return nullptr;
}

const char* SimHost::ReadRegister(uint64_t id, uint64_t* value) {
    Count("ReadRegister");
    Cpu& cpu = m_device.Processor();
    if (id == kHostRegisterId) {
        *value = m_hostRegisters[id];
    } else if (id == kProgramCounterId) {
        *value = cpu.ProgramCounter();
    } else if (id == kStatusRegisterId) {
        *value = cpu.ReadRegister(UC_ARM_REG_CPSR);
    } else if (id >= kFirstCoreRegisterId && id < kProgramCounterId) {
        *value = cpu.ReadRegister(CoreRegister(id));
    } else {
        return Fail(FormatText("Unknown register id %llu", static_cast<unsigned long long>(id)));
    }
    return nullptr;
}

const char* SimHost::WriteRegister(uint64_t id, uint64_t value) {
    Count("WriteRegister");
    Cpu& cpu = m_device.Processor();
    if (id == kHostRegisterId) {
        m_hostRegisters[id] = value;
        return nullptr;
    }
    if (value >= kAddressLimit) {
        return Fail(FormatText("Register value 0x%llX does not fit the 32-bit register",
                               static_cast<unsigned long long>(value)));
    }
    const auto word = static_cast<uint32_t>(value);
    if (id == kProgramCounterId) {
        cpu.SetProgramCounter(word);
    } else if (id == kStatusRegisterId) {
        cpu.WriteRegister(UC_ARM_REG_CPSR, word);
    } else if (id >= kFirstCoreRegisterId && id < kProgramCounterId) {
        cpu.WriteRegister(CoreRegister(id), word);
    } else {
        return Fail(FormatText("Unknown register id %llu", static_cast<unsigned long long>(id)));
    }
    return nullptr;
}

const char* SimHost::BeginProgress(const char* title) {
    Count("BeginProgress");
    if (onBeginProgress) {
        onBeginProgress(title);
    }
    return nullptr;
}

const char* SimHost::UpdateProgress(uint32_t percent, const char* text) {
    Count("UpdateProgress");
    if (onUpdateProgress) {
        onUpdateProgress(percent, text);
    }
    return nullptr;
}

const char* SimHost::EndProgress() {
    Count("EndProgress");
    if (onEndProgress) {
        onEndProgress();
    }
    return nullptr;
}

const char* SimHost::ReportError(const char* text) {
    Count("ReportError");
    if (onError) {
        onError(text);
    }
    return nullptr;
}

const char* SimHost::DisplayMessage(const char* text) {
    Count("DisplayMessage");
    if (onMessage) {
        onMessage(text);
    }
    return nullptr;
}

const char* SimHost::GetInstallDirectory() {
    Count("GetInstallDirectory");
    return m_sInstallDirectory.c_str();
}

const char* SimHost::Yield(uint32_t) {
    Count("Yield");
    const std::string abort = onYield ? onYield() : std::string();
    return abort.empty() ? nullptr : Fail(abort);
}

}  // namespace sim
