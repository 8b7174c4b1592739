// Flash state files of the simulator, loaded into one device of the default shipped chip. A file the device
// refuses (with std::runtime_error, nothing else) leaves its flash as it was; a file it takes is that flash
// as SaveState writes it, byte for byte, and the save loads again, into erased flash, to the same flash.
//
// The first byte chooses the file. Even: the rest of the input is the file. Odd: the file is the save of the
// erased device edited by the rest of the input, so that files that fit the chip's layout are reached: each
// 4 bytes (part, offset low, offset high, value) set one byte of the file's header (part 0) or of a cell
// range's record (part k: its start and length, then its cells), the first byte's upper 7 bits cut as many
// bytes from the end, and a rest shorter than 4 bytes is appended.
//
// The flash is a few MiB: the harness keeps its buffers from input to input, as fresh allocations of that
// size would cost more than the reading does.
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "sim/SimulatedDevice.h"

namespace {

constexpr size_t kHeaderBytes = 12;       // the magic and the number of cell ranges
constexpr size_t kRecordHeaderBytes = 8;  // a cell range's start and length
constexpr size_t kEditBytes = 4;

// A stream buffer over bytes that the caller keeps, so that a file is read without a copy of it.
class BytesBuffer : public std::streambuf {
  public:
    explicit BytesBuffer(const std::string& bytes) {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

sim::SimulatedDevice& Device() {
    static sim::SimulatedDevice device(sim::LoadShippedChip(sim::DefaultChipName()));
    return device;
}

std::string Saved(const sim::SimulatedDevice& device) {
    std::ostringstream out;
    device.SaveState(out);
    return out.str();
}

void Load(sim::SimulatedDevice& device, const std::string& file) {
    BytesBuffer buffer(file);
    std::istream in(&buffer);
    device.LoadState(in);
}

// Every flash cell of the device, cell range after cell range, into `cells` (which has room for them).
void ReadFlash(sim::SimulatedDevice& device, std::vector<uint8_t>& cells) {
    size_t at = 0;
    for (const sim::MemoryRegion& range : device.Layout().AllCells()) {
        device.ReadMemory(range.uiStart, cells.data() + at, range.uiLength);
        at += range.uiLength;
    }
}

std::vector<uint8_t> Flash(sim::SimulatedDevice& device) {
    size_t bytes = 0;
    for (const sim::MemoryRegion& range : device.Layout().AllCells()) {
        bytes += range.uiLength;
    }
    std::vector<uint8_t> cells(bytes);
    ReadFlash(device, cells);
    return cells;
}

// Where the header and each cell range's record start in a save of the device, and where the save ends.
std::vector<size_t> PartStarts(const sim::SimulatedDevice& device) {
    std::vector<size_t> starts{0, kHeaderBytes};
    for (const sim::MemoryRegion& cells : device.Layout().AllCells()) {
        starts.push_back(starts.back() + kRecordHeaderBytes + cells.uiLength);
    }
    return starts;
}

void EditSave(const uint8_t* data, size_t size, std::string& file) {
    static const std::string erased = Saved(Device());
    static const std::vector<size_t> starts = PartStarts(Device());
    file.assign(erased);
    size_t at = 1;
    for (; at + kEditBytes <= size; at += kEditBytes) {
        const size_t part = data[at] % (starts.size() - 1);
        const size_t offset = data[at + 1] | size_t{data[at + 2]} << 8;
        file[starts[part] + offset % (starts[part + 1] - starts[part])] = static_cast<char>(data[at + 3]);
    }
    file.resize(file.size() - std::min<size_t>(data[0] >> 1, file.size()));
    file.append(reinterpret_cast<const char*>(data + at), size - at);
}

bool IsStateFileFault(const std::string& message) {
    return message.rfind("not a flash state file", 0) == 0 || message.rfind("the state file ", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    sim::SimulatedDevice& device = Device();
    static std::vector<uint8_t> before = Flash(device);
    static std::vector<uint8_t> after = before;
    static std::string file;
    if ((data[0] & 1) != 0) {
        EditSave(data, size, file);
    } else {
        file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    try {
        Load(device, file);
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(IsStateFileFault(error.what()), error.what());
        ReadFlash(device, after);
        FUZZ_CHECK(after == before, "a refused state file changed the flash");
        return 0;
    }
    const std::string saved = Saved(device);
    FUZZ_CHECK(saved == file, "the flash does not save back to the state file it was loaded from");
    ReadFlash(device, before);
    device.EraseAllFlash();
    Load(device, saved);
    ReadFlash(device, after);
    FUZZ_CHECK(after == before, "the save does not load again to the same flash");
    return 0;
}
