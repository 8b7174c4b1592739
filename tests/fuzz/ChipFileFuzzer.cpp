// Chip files of the simulator: the reader gives a description or raises std::runtime_error "chip file
// <source>, line <n>: ..." with a line that exists. A description it gives maps nothing past 4 GB, no two
// areas overlap, areas of different kinds share no 4 KB page, each bank is tiled by its sectors, and every
// fixed word and text lies in one RAM area or register page. A description of a few MiB is also built into
// a device (larger ones would cost the harness its speed, not find more): its flash reads erased where the
// layout puts it and the fixed words and texts read back as the file gives them.
#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "sim/ChipDescription.h"
#include "sim/SimulatedDevice.h"

namespace {

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;
constexpr uint64_t kMostBytesBuilt = 8u << 20;
const std::string kSource = "fuzz.toml";

enum class Kind { kController, kRam, kRegisters, kFlash };

struct Span {
    uint64_t ullStart;
    uint64_t ullEnd;  // one past the last byte
    Kind kind;
};

std::vector<Span> MappedSpans(const sim::ChipDescription& chip) {
    std::vector<Span> spans{{chip.uiFlashController,
                             uint64_t{chip.uiFlashController} + sim::kFlashControllerSize,
                             Kind::kController}};
    for (const sim::MemoryRegion& ram : chip.vRam) {
        spans.push_back({ram.uiStart, uint64_t{ram.uiStart} + ram.uiLength, Kind::kRam});
    }
    for (const sim::MemoryRegion& page : chip.vRegisters) {
        spans.push_back({page.uiStart, uint64_t{page.uiStart} + page.uiLength, Kind::kRegisters});
    }
    for (const sim::FlashAreaLayout& area : chip.vFlash) {
        spans.push_back({area.uiStart, uint64_t{area.uiStart} + area.uiLength, Kind::kFlash});
        spans.push_back(
            {area.uiCorrectionStart, uint64_t{area.uiCorrectionStart} + area.uiLength / 8, Kind::kFlash});
    }
    return spans;
}

uint64_t FirstPage(const Span& span) {
    return span.ullStart / sim::kPageSize;
}

uint64_t LastPage(const Span& span) {
    return (span.ullEnd - 1) / sim::kPageSize;
}

// Sorted by start, the spans must not overlap; one that reaches into the page where the next starts must be
// of the next one's kind.
void CheckSpans(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.ullStart < b.ullStart; });
    for (size_t i = 0; i < spans.size(); ++i) {
        FUZZ_CHECK(spans[i].ullEnd > spans[i].ullStart, "an empty area");
        FUZZ_CHECK(spans[i].ullEnd <= kAddressLimit, "an area past 4 GB");
        for (size_t j = i; j-- > 0 && LastPage(spans[j]) >= FirstPage(spans[i]);) {
            FUZZ_CHECK(spans[j].ullEnd <= spans[i].ullStart, "areas that overlap");
            FUZZ_CHECK(spans[j].kind == spans[i].kind, "areas of different kinds in one page");
        }
    }
}

void CheckSectors(const sim::FlashAreaLayout& area) {
    FUZZ_CHECK(area.uiLength % 8 == 0, "a flash area that is no whole number of 8-byte units");
    FUZZ_CHECK(area.bOtp == area.vSectors.empty(), "a bank without sectors or an OTP area with sectors");
    uint64_t next = area.uiStart;
    for (size_t i = 0; i < area.vSectors.size(); ++i) {
        const sim::FlashSectorLayout& sector = area.vSectors[i];
        FUZZ_CHECK(sector.uiNumber == i && sector.uiStart == next, "sectors out of turn");
        FUZZ_CHECK(sector.uiLength != 0 && sector.uiLength % 8 == 0,
                   "a sector of a length that has no units");
        next += sector.uiLength;
    }
    FUZZ_CHECK(area.bOtp || next == uint64_t{area.uiStart} + area.uiLength,
               "sectors that do not tile the bank");
}

bool InOneArea(const std::vector<sim::MemoryRegion>& areas, uint32_t address, uint64_t size) {
    return std::any_of(areas.begin(), areas.end(), [&](const sim::MemoryRegion& area) {
        return address >= area.uiStart && address + size <= uint64_t{area.uiStart} + area.uiLength;
    });
}

void CheckFixedPlace(const sim::ChipDescription& chip, uint32_t address, uint64_t size) {
    FUZZ_CHECK(InOneArea(chip.vRam, address, size) || InOneArea(chip.vRegisters, address, size),
               "a fixed word or text outside RAM and register pages");
}

// What the fixed words and then the fixed texts leave in memory after reset, byte by byte.
std::map<uint32_t, uint8_t> FixedBytes(const sim::ChipDescription& chip) {
    std::map<uint32_t, uint8_t> bytes;
    for (const sim::FixedWord& word : chip.vWords) {
        FUZZ_CHECK(word.uiWidth == 1 || word.uiWidth == 2 || word.uiWidth == 4, "a word of another width");
        CheckFixedPlace(chip, word.uiAddress, word.uiWidth);
        for (uint32_t i = 0; i < word.uiWidth; ++i) {
            const uint32_t shift = 8 * (chip.bBigEndian ? word.uiWidth - 1 - i : i);
            bytes[word.uiAddress + i] = static_cast<uint8_t>(word.uiValue >> shift);
        }
    }
    for (const sim::FixedText& text : chip.vTexts) {
        CheckFixedPlace(chip, text.uiAddress, text.sText.size() + 1);
        for (size_t i = 0; i <= text.sText.size(); ++i) {
            bytes[static_cast<uint32_t>(text.uiAddress + i)] = static_cast<uint8_t>(text.sText.c_str()[i]);
        }
    }
    return bytes;
}

uint64_t MappedBytes(const std::vector<Span>& spans) {
    uint64_t bytes = 0;
    for (const Span& span : spans) {
        bytes += (LastPage(span) - FirstPage(span) + 1) * sim::kPageSize;
    }
    return bytes;
}

uint8_t ReadByte(sim::SimulatedDevice& device, uint32_t address) {
    uint8_t byte = 0;
    device.ReadMemory(address, &byte, 1);
    return byte;
}

void CheckDevice(const sim::ChipDescription& chip, const std::map<uint32_t, uint8_t>& fixed) {
    sim::SimulatedDevice device(chip);
    for (const sim::MemoryRegion& cells : device.Layout().AllCells()) {
        FUZZ_CHECK(ReadByte(device, cells.uiStart) == 0xFF,
                   "flash that is not erased where the layout puts it");
        FUZZ_CHECK(ReadByte(device, cells.uiStart + cells.uiLength - 1) == 0xFF,
                   "flash that is not erased where the layout ends it");
    }
    for (const auto& [address, value] : fixed) {
        FUZZ_CHECK(ReadByte(device, address) == value, "a fixed word or text that reads otherwise");
    }
}

// "chip file <source>, line <n>: " with n a line of `text`.
bool NamesFileAndLine(const std::string& message, const std::string& text) {
    const std::string prefix = "chip file " + kSource + ", line ";
    if (message.rfind(prefix, 0) != 0) {
        return false;
    }
    size_t end = prefix.size();
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) {
        ++end;
    }
    if (end == prefix.size() || end - prefix.size() > 9 || message.compare(end, 2, ": ") != 0) {
        return false;
    }
    const size_t line = std::stoul(message.substr(prefix.size(), end - prefix.size()));
    return line >= 1 && line <= static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    sim::ChipDescription chip;
    try {
        chip = sim::ParseChipDescription(text, kSource);
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(NamesFileAndLine(error.what(), text), error.what());
        return 0;
    }
    const std::vector<Span> spans = MappedSpans(chip);
    CheckSpans(spans);
    for (const sim::FlashAreaLayout& area : chip.vFlash) {
        CheckSectors(area);
    }
    const std::map<uint32_t, uint8_t> fixed = FixedBytes(chip);
    if (MappedBytes(spans) <= kMostBytesBuilt) {
        CheckDevice(chip, fixed);
    }
    return 0;
}
