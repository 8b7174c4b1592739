#include "sim/SimulatedDevice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "common/TextFormat.h"
#include "hostkit/ReplacingFile.h"

namespace sim {
namespace {

// LoadState compares all eight bytes, so a change here makes it reject files saved before.
constexpr std::array<char, 8> kStateMagic = {'T', 'V', 'S', 'I', 'M', 'F', 'L', '1'};
// Buffers of this size lie on the stack in EraseAllFlash and SaveState.
constexpr uint32_t kCellChunkBytes = 0x4000;

void MapRegions(Cpu& cpu, const std::vector<MemoryRegion>& regions, uint32_t access) {
    for (const MemoryRegion& run : Cpu::PageRuns(regions)) {
        cpu.Map(run.uiStart, run.uiLength, access);
    }
}

// Both ranges are half open, so neighbours do not overlap: a range at 0x1000 of 0x100 bytes does
// not touch an access at 0x1100. The 64-bit sums keep ranges at the top of the address space from
// wrapping.
bool Overlaps(uint32_t start, uint64_t length, uint32_t address, size_t size) {
    return uint64_t{address} < uint64_t{start} + length && uint64_t{start} < uint64_t{address} + size;
}

// Lays out the low `width` bytes of the value: 0x1234 with width 2 becomes 12 34 in big-endian
// order and 34 12 in little-endian order. The width must not exceed 4, or the shift would leave
// the 32-bit value.
void PutUnit(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, uint32_t width, bool bigEndian) {
    for (uint32_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (bigEndian ? 8 * (width - 1 - i) : 8 * i));
    }
}

// Reverses PutUnit for a width of 4.
uint32_t GetUnit(const uint8_t* bytes, bool bigEndian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= uint32_t{bytes[i]} << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    return value;
}

// Numbers in the state file are little-endian whatever the byte order of the chip or the host, and
// ReadNumber relies on this.
void WriteNumber(std::ostream& out, uint32_t value) {
    std::array<uint8_t, 4> bytes;
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Reads `size` bytes; raises when the state ends before them.
void ReadExactly(std::istream& in, void* buffer, size_t size) {
    if (!in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size))) {
        throw std::runtime_error("the state file is truncated");
    }
}

uint32_t ReadNumber(std::istream& in) {
    std::array<uint8_t, 4> bytes{};
    ReadExactly(in, bytes.data(), bytes.size());
    return GetUnit(bytes.data(), false);
}

// The bytes SaveState writes for `cells`: the magic, the range count, and each range with its start and
// length.
uint64_t StateSize(const std::vector<MemoryRegion>& cells) {
    // Must follow the format of SaveState. Two ranges of 0x1000 and 0x200 bytes give 12 + (8 +
    // 4096) + (8 + 512) = 4636.
    uint64_t size = kStateMagic.size() + 4;
    for (const MemoryRegion& range : cells) {
        size += 8 + uint64_t{range.uiLength};
    }
    return size;
}

}  // namespace

// Each part is built from earlier ones: the flash takes its cells from the layout, and the
// controller takes the layout, the flash and the faults. The members must therefore be declared in
// this order. The parameter is moved from first, so everything after it reads m_chip.
SimulatedDevice::SimulatedDevice(ChipDescription chip)
    : m_chip(std::move(chip)),
      m_layout(m_chip.vFlash),
      m_flash(m_layout.AllCells()),
      m_faults(m_flash),
      m_cpu(m_chip.core, m_chip.bBigEndian),
      m_controller(m_layout, m_flash, m_faults, m_chip.bBigEndian) {
    MapRegions(m_cpu, m_chip.vRam, kAccessRead | kAccessWrite | kAccessExecute);
    MapRegions(m_cpu, m_chip.vRegisters, kAccessRead | kAccessWrite);
    m_flash.MapInto(m_cpu);
    m_cpu.MapDevice(m_chip.uiFlashController, kFlashControllerSize, m_controller);
    // Comes after the mapping because it writes to the register pages.
    SetRegistersToReset();
}

bool SimulatedDevice::InController(uint32_t address, size_t size) const {
    // An access that only partly touches the window counts as well; ControllerOffset then rejects
    // it.
    return Overlaps(m_chip.uiFlashController, kFlashControllerSize, address, size);
}

uint32_t SimulatedDevice::ControllerOffset(uint32_t address, size_t size) const {
    const uint32_t offset = address - m_chip.uiFlashController;
    // An address below the window makes the subtraction wrap, so it is tested by itself. An access
    // at window offset 6 fails because 6 is not a multiple of 4.
    if (address < m_chip.uiFlashController || offset % 4 != 0 || size % 4 != 0 ||
        offset + size > kFlashControllerSize) {
        throw std::runtime_error(FormatText(
            "flash controller registers at 0x%08X take aligned 32-bit accesses", m_chip.uiFlashController));
    }
    return offset;
}

void SimulatedDevice::ReadMemory(uint32_t address, void* buffer, size_t size) {
    if (!InController(address, size)) {
        m_cpu.Read(address, buffer, size);
        return;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t offset = ControllerOffset(address, size), end = offset + static_cast<uint32_t>(size);
         offset < end; offset += 4, bytes += 4) {
        std::vector<uint8_t> unit(4);
        // The caller expects bytes as they lie in the chip's memory, so the register value is laid
        // out in the chip's byte order.
        PutUnit(unit, 0, m_controller.ReadRegister(offset), 4, BigEndian());
        std::memcpy(bytes, unit.data(), 4);
    }
}

void SimulatedDevice::CheckWritable(uint32_t address, size_t size) const {
    // The correction cells are covered too, as AllCells lists both ranges of each area.
    for (const MemoryRegion& cells : m_layout.AllCells()) {
        if (Overlaps(cells.uiStart, cells.uiLength, address, size)) {
            throw std::runtime_error(
                FormatText("flash at 0x%08X can only be changed through the flash controller", address));
        }
    }
    if (InController(address, size)) {
        // Called only for its exception on a misaligned or overhanging access; the offset itself
        // is not needed here.
        ControllerOffset(address, size);
        return;
    }
    // One region must hold the whole access; one that spans two adjoining regions is refused.
    const auto holds = [&](const MemoryRegion& region) {
        return address >= region.uiStart &&
               uint64_t{address} + size <= uint64_t{region.uiStart} + region.uiLength;
    };
    if (size != 0 && std::none_of(m_chip.vRam.begin(), m_chip.vRam.end(), holds) &&
        std::none_of(m_chip.vRegisters.begin(), m_chip.vRegisters.end(), holds)) {
        throw std::runtime_error(FormatText("no memory at 0x%08X (%zu bytes)", address, size));
    }
}

void SimulatedDevice::WriteMemory(uint32_t address, const void* buffer, size_t size) {
    // Checked before the first byte is stored, so a write refused here changes nothing.
    CheckWritable(address, size);
    if (!InController(address, size)) {
        m_cpu.Write(address, buffer, size);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t offset = ControllerOffset(address, size), end = offset + static_cast<uint32_t>(size);
         offset < end; offset += 4, bytes += 4) {
        m_controller.WriteRegister(offset, GetUnit(bytes, BigEndian()));
    }
}

void SimulatedDevice::Reset() {
    // R0-R12, SP, LR and the PC.
    for (unsigned index = 0; index <= static_cast<unsigned>(hostkit::CoreRegister::kPc); ++index) {
        m_cpu.WriteRegister(hostkit::GeneralRegister(index), 0);
    }
    m_controller.Reset();
    SetRegistersToReset();
}

void SimulatedDevice::SetRegistersToReset() {
    // The pages are zeroed first, because the fixed words and texts are then written over them.
    for (const MemoryRegion& page : m_chip.vRegisters) {
        // The temporary vector lives until the end of the full expression, so its pointer holds
        // for the whole call.
        m_cpu.Write(page.uiStart, std::vector<uint8_t>(page.uiLength, 0).data(), page.uiLength);
    }
    for (const FixedWord& word : m_chip.vWords) {
        std::vector<uint8_t> bytes(word.uiWidth);
        PutUnit(bytes, 0, word.uiValue, word.uiWidth, BigEndian());
        m_cpu.Write(word.uiAddress, bytes.data(), bytes.size());
    }
    for (const FixedText& text : m_chip.vTexts) {
        // The extra byte stores the terminating null.
        m_cpu.Write(text.uiAddress, text.sText.c_str(), text.sText.size() + 1);
    }
}

// Goes around both the controller and CheckWritable, but stuck bits still keep their values.
void SimulatedDevice::OverwriteFlash(uint32_t address, const void* data, size_t size) {
    m_flash.Write(address, data, size);
}

// Both go through the cells a chunk at a time: a copy of all of them would cost as much again.
void SimulatedDevice::EraseAllFlash() {
    std::array<uint8_t, kCellChunkBytes> erased;
    erased.fill(0xFF);
    for (const MemoryRegion& cells : m_layout.AllCells()) {
        // The last chunk may be shorter: a range of 0x9000 bytes takes 0x4000, 0x4000 and 0x1000.
        // The 64-bit counter cannot wrap near the end of a very long range.
        for (uint64_t done = 0; done < cells.uiLength; done += kCellChunkBytes) {
            m_flash.Write(static_cast<uint32_t>(cells.uiStart + done), erased.data(),
                          static_cast<size_t>(std::min<uint64_t>(cells.uiLength - done, kCellChunkBytes)));
        }
    }
}

void SimulatedDevice::SaveState(std::ostream& out) const {
    const std::vector<MemoryRegion> cells = m_layout.AllCells();
    out.write(kStateMagic.data(), kStateMagic.size());
    WriteNumber(out, static_cast<uint32_t>(cells.size()));
    std::array<char, kCellChunkBytes> chunk;
    for (const MemoryRegion& range : cells) {
        WriteNumber(out, range.uiStart);
        WriteNumber(out, range.uiLength);
        for (uint64_t done = 0; done < range.uiLength; done += kCellChunkBytes) {
            const auto count =
                static_cast<uint32_t>(std::min<uint64_t>(range.uiLength - done, kCellChunkBytes));
            m_flash.Read(static_cast<uint32_t>(range.uiStart + done), chunk.data(), count);
            out.write(chunk.data(), count);
        }
    }
    // A stream stays failed after an error, so this one check also catches the writes above.
    if (!out.flush()) {
        throw std::runtime_error("cannot write the state file");
    }
}

void SimulatedDevice::LoadState(std::istream& in) {
    std::array<char, 8> magic{};
    if (!in.read(magic.data(), magic.size()) || magic != kStateMagic) {
        throw std::runtime_error("not a flash state file");
    }
    const std::vector<MemoryRegion> cells = m_layout.AllCells();
    const auto misfit = [this] {
        return std::runtime_error("the state file does not fit the flash of chip " + m_chip.sName);
    };
    if (ReadNumber(in) != cells.size()) {
        throw misfit();
    }
    // The whole file is read and checked before the first cell is written, so a rejected file
    // leaves the flash as it was. The price is a full copy of the cells in memory.
    std::vector<std::vector<uint8_t>> contents;
    for (const MemoryRegion& range : cells) {
        const uint32_t start = ReadNumber(in);
        if (start != range.uiStart || ReadNumber(in) != range.uiLength) {
            throw misfit();
        }
        contents.emplace_back(range.uiLength);
        ReadExactly(in, contents.back().data(), range.uiLength);
    }
    // Bytes left over mean that the file does not have the expected format, even if all ranges
    // matched.
    if (in.peek() != std::istream::traits_type::eof()) {
        throw std::runtime_error("the state file goes on after its last cell range");
    }
    // These writes go through FlashMemory::Write, so a stuck bit keeps its value even when the
    // file says otherwise.
    for (size_t i = 0; i < cells.size(); ++i) {
        m_flash.Write(cells[i].uiStart, contents[i].data(), contents[i].size());
    }
}

void SimulatedDevice::SaveState(const std::string& path) const {
    try {
        hostkit::ReplacingFile file(path, StateSize(m_layout.AllCells()));
        SaveState(file.Stream());
        // Reached only after everything has been written and flushed, since SaveState throws
        // otherwise.
        file.Commit();
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot save the state file " + path + ": " + error.what());
    }
}

void SimulatedDevice::LoadState(const std::string& path) {
    const std::string failure = "cannot load the state file " + path + ": ";
    // Without binary mode, Windows would translate line-end bytes among the cell contents.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(failure + "cannot open it");
    }
    try {
        LoadState(file);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(failure + error.what());
    }
}

}  // namespace sim
