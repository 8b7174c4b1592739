/*
 * Turns the TOML text of a chip file into a ChipDescription, or raises an error that names the
 * file and line at fault. Chip reads the fields and notes every mapped range in one PlacedAreas
 * list, which CheckOverlaps examines once all ranges are in it; words and texts come last because
 * they must lie inside ranges already listed. Helpers report a fault by throwing ChipFileError
 * with the line of a TOML node, and ParseChipDescription adds the source name. The list points
 * into the parsed table, so it is usable only while that table lives.
 */
#include "sim/ChipDescription.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "common/TextFormat.h"

namespace sim {
namespace {

// One past the last address, so it needs 64 bits. An end equal to it is valid: a range may include
// 0xFFFFFFFF.
constexpr uint64_t kAddressLimit = uint64_t{1} << 32;
// More sectors than any bank of the family has by far; bounds what a short file can make us allocate.
constexpr size_t kMaxSectorsPerBank = 65536;

// A fault of the chip file at a line.
class ChipFileError : public std::runtime_error {
  public:
    ChipFileError(uint32_t line, const std::string& text) : std::runtime_error(text), m_uiLine(line) {}
    uint32_t Line() const { return m_uiLine; }

  private:
    uint32_t m_uiLine;
};

// Being noreturn lets callers such as Core end in a Fail without returning a value.
[[noreturn]] void Fail(const toml::node& node, const std::string& text) {
    throw ChipFileError(node.source().begin.line, text);
}

// What is mapped alike: areas of one kind may share a page, areas of different kinds may not.
enum class AreaKind { kRam, kRegisters, kFlash, kController };

// A piece of the memory map, with the line that placed it.
struct PlacedArea {
    std::string sWhat;
    AreaKind kind;
    uint32_t uiStart;
    // Exclusive. It has 64 bits because a range up to the last address ends at 0x100000000, which
    // would wrap to 0 in 32 bits.
    uint64_t ullEnd;
    // Borrowed from the parsed table; gives the line for messages and tells which of two areas
    // comes later in the file.
    const toml::node* pNode;
};

using PlacedAreas = std::vector<PlacedArea>;

std::string Needs(const char* what, const char* key) {
    return std::string("needs ") + what + " for '" + key + "'";
}

// The node of `key`; raises at the table's line when it is absent.
const toml::node& Field(const toml::table& table, const char* key, const char* what) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        Fail(table, Needs(what, key));
    }
    return *node;
}

uint32_t Number(const toml::table& table, const char* key) {
    const char* what = "a 32-bit unsigned number";
    const toml::node& node = Field(table, key, what);
    // TOML integers are signed 64-bit, so the value is range checked before it is narrowed:
    // 4294967295 passes, 4294967296 and -1 are refused.
    const std::optional<int64_t> value = node.value<int64_t>();
    if (!value || *value < 0 || *value > std::numeric_limits<uint32_t>::max()) {
        Fail(node, Needs(what, key));
    }
    return static_cast<uint32_t>(*value);
}

uint32_t NumberOr(const toml::table& table, const char* key, uint32_t absent) {
    // Only an absent key gives the default; a key with an unusable value still raises.
    return table.contains(key) ? Number(table, key) : absent;
}

std::string Text(const toml::table& table, const char* key) {
    const toml::node& node = Field(table, key, "a text");
    const std::optional<std::string> value = node.value<std::string>();
    if (!value) {
        Fail(node, Needs("a text", key));
    }
    return *value;
}

bool FlagOr(const toml::table& table, const char* key, bool absent) {
    const toml::node* node = table.get(key);
    if (node != nullptr && !node->is_boolean()) {
        Fail(*node, Needs("true or false", key));
    }
    return node != nullptr ? node->as_boolean()->get() : absent;
}

// Calls `read` for every table of the array of tables `key` (none when absent).
template <typename Read>
void ForEachTable(const toml::table& table, const char* key, Read&& read) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        return;
    }
    // A single table, written [bank] instead of [[bank]], is refused here rather than taken as a
    // list of one.
    if (!node->is_array()) {
        Fail(*node, std::string("needs tables in '") + key + "'");
    }
    for (const toml::node& element : *node->as_array()) {
        if (!element.is_table()) {
            Fail(element, std::string("needs tables in '") + key + "'");
        }
        read(*element.as_table());
    }
}

// The length of `what`: not 0, and for flash whole 8-byte units, each of which has its correction byte.
uint32_t Length(const toml::table& table, const std::string& what, bool flash) {
    const uint32_t length = Number(table, "length");
    if (length == 0) {
        // Number has raised already if the key is missing, so the node exists here.
        Fail(*table.get("length"), what + " has length 0");
    }
    if (flash && length % 8 != 0) {
        Fail(*table.get("length"), what + " needs a length of whole 8-byte units");
    }
    return length;
}

// Raises unless [start, start + length) ends within the address space.
void CheckEnd(const toml::node& node, const std::string& what, uint32_t start, uint64_t length) {
    // The sum is made in 64 bits and cannot wrap: start 0xFFFFF000 with length 0x1000 gives
    // exactly the limit and passes, one byte more fails.
    if (start + length > kAddressLimit) {
        Fail(node, FormatText("%s at 0x%08X runs past the 32-bit address space", what.c_str(), start));
    }
}

// Records [start, start + length) as `what`.
void Place(PlacedAreas& areas, const toml::node& node, const std::string& what, AreaKind kind, uint32_t start,
           uint64_t length) {
    CheckEnd(node, what, start, length);
    areas.push_back({what, kind, start, start + length, &node});
}

MemoryRegion Region(PlacedAreas& areas, const toml::table& table, const char* what, AreaKind kind) {
    const uint32_t start = Number(table, "start");
    const uint32_t length = Length(table, FormatText("%s at 0x%08X", what, start), false);
    Place(areas, table, what, kind, start, length);
    return {start, length};
}

CoreType Core(const toml::table& table) {
    const std::string name = Text(table, "core");
    if (name == "cortex-r4") {
        return CoreType::kCortexR4;
    }
    if (name == "cortex-m3") {
        return CoreType::kCortexM3;
    }
    Fail(*table.get("core"), "unknown core '" + name + "' (cortex-r4 or cortex-m3)");
}

// Sector groups: `count` sectors of `length` bytes each, numbered on from the previous group.
void ReadSectors(const toml::table& table, FlashAreaLayout& area) {
    // Runs on across the groups, in 64 bits because a bank may end at the limit. With start 0, two
    // sectors of 0x4000 and then one of 0x8000 start at 0, 0x4000 and 0x8000, and leave the
    // address at 0x10000.
    uint64_t address = area.uiStart;
    ForEachTable(table, "sectors", [&](const toml::table& group) {
        const uint32_t length = Length(group, FormatText("a sector of bank %u", area.uiBank), true);
        const uint32_t count = Number(group, "count");
        // The limit holds for all groups of the bank together. The vector never grows past it, so
        // the subtraction cannot go below 0, and the test comes before the loop so that a huge
        // count allocates nothing.
        if (count == 0 || count > kMaxSectorsPerBank - area.vSectors.size()) {
            Fail(group, FormatText("bank %u needs 1 to %zu sectors", area.uiBank, kMaxSectorsPerBank));
        }
        // Measures from the start of the bank to the end of this group, so the message names the
        // bank's address. Passing it guarantees that the sector addresses narrowed to 32 bits in
        // the loop lose nothing.
        CheckEnd(group, FormatText("bank %u", area.uiBank), area.uiStart,
                 address - area.uiStart + uint64_t{count} * length);
        for (uint32_t i = 0; i < count; ++i, address += length) {
            area.vSectors.push_back(
                {static_cast<uint32_t>(area.vSectors.size()), static_cast<uint32_t>(address), length});
        }
    });
    if (area.vSectors.empty()) {
        Fail(table, FormatText("bank %u has no sectors", area.uiBank));
    }
    area.uiLength = static_cast<uint32_t>(address - area.uiStart);
}

FlashAreaLayout Area(PlacedAreas& areas, const toml::table& table, bool otp) {
    FlashAreaLayout area;
    area.uiBank = Number(table, "bank");
    area.uiStart = Number(table, "start");
    area.uiCorrectionStart = Number(table, "correction");
    area.bOtp = otp;
    const std::string what = FormatText(otp ? "OTP area of bank %u" : "bank %u", area.uiBank);
    if (otp) {
        area.uiLength = Length(table, FormatText("%s at 0x%08X", what.c_str(), area.uiStart), true);
    } else {
        // Sets the area's length from its sectors, which the placing below relies on. An OTP area
        // gives its length itself and has no sectors.
        ReadSectors(table, area);
    }
    Place(areas, table, what, AreaKind::kFlash, area.uiStart, area.uiLength);
    // The correction bytes are a range of their own, so they too are checked against the address
    // space and all other areas. 0x1000 data bytes take 0x200 correction bytes.
    Place(areas, table, "correction bytes of " + what, AreaKind::kFlash, area.uiCorrectionStart,
          area.uiLength / 8);
    return area;
}

// Raises unless [address, address + size) lies inside one RAM area or register page.
void CheckFixed(const PlacedAreas& areas, const toml::table& table, const char* what, uint32_t address,
                uint64_t size) {
    // One area must hold the whole range; two adjoining areas do not count together. Flash and the
    // controller are not accepted.
    const bool inside = std::any_of(areas.begin(), areas.end(), [&](const PlacedArea& area) {
        return (area.kind == AreaKind::kRam || area.kind == AreaKind::kRegisters) &&
               address >= area.uiStart && address + size <= area.ullEnd;
    });
    if (!inside) {
        Fail(table, FormatText("the %s at 0x%08X lies in no RAM area or register page", what, address));
    }
}

// Raises when the areas `first` and `second` (which starts no lower) overlap, or share a page but are mapped
// differently; the text has the line of the one placed later.
void CheckPair(const PlacedArea& first, const PlacedArea& second) {
    // One comparison finds an overlap because `first` starts no higher. RAM at 0x1000 to 0x1800
    // followed by a register page at 0x1800 does not overlap, but shares a page between two kinds;
    // a second RAM area there would be fine.
    const char* clash = second.uiStart < first.ullEnd ? "overlap"
                        : first.kind != second.kind   ? "share a 4 KB page"
                                                      : nullptr;
    if (clash == nullptr) {
        return;
    }
    // Position in the file decides, not address. A bank's data and correction bytes have the same
    // node, so for that pair either choice reports the same line.
    const bool secondLater = first.pNode->source().begin < second.pNode->source().begin;
    const PlacedArea& later = secondLater ? second : first;
    const PlacedArea& other = secondLater ? first : second;
    Fail(*later.pNode, FormatText("%s at 0x%08X and %s at 0x%08X %s", later.sWhat.c_str(), later.uiStart,
                                  other.sWhat.c_str(), other.uiStart, clash));
}

// Checks every pair of areas that reach into a common page.
void CheckOverlaps(PlacedAreas areas) {
    // Sorting works on the by-value copy. It gives CheckPair its order and lets the inner loop
    // stop at the first area that starts beyond the last page.
    std::sort(areas.begin(), areas.end(),
              [](const PlacedArea& a, const PlacedArea& b) { return a.uiStart < b.uiStart; });
    for (size_t i = 0; i < areas.size(); ++i) {
        // The end is exclusive, hence the minus 1: an area from 0x1000 to 0x2000 reaches page 1,
        // not page 2.
        const uint64_t lastPage = (areas[i].ullEnd - 1) / kPageSize;
        for (size_t j = i + 1; j < areas.size() && areas[j].uiStart / kPageSize <= lastPage; ++j) {
            CheckPair(areas[i], areas[j]);
        }
    }
}

ChipDescription Chip(const toml::table& table) {
    ChipDescription chip;
    PlacedAreas areas;
    chip.sName = Text(table, "name");
    chip.sDescription = Text(table, "description");
    chip.core = Core(table);
    chip.bBigEndian = FlagOr(table, "big_endian", false);
    chip.uiFlashController = Number(table, "flash_controller");
    const toml::node& controller = *table.get("flash_controller");
    if (chip.uiFlashController % kPageSize != 0) {
        Fail(controller,
             FormatText("the flash controller at 0x%08X needs a 4 KB boundary", chip.uiFlashController));
    }
    Place(areas, controller, "the flash controller", AreaKind::kController, chip.uiFlashController,
          kFlashControllerSize);
    ForEachTable(table, "ram", [&](const toml::table& entry) {
        chip.vRam.push_back(Region(areas, entry, "RAM", AreaKind::kRam));
    });
    ForEachTable(table, "registers", [&](const toml::table& entry) {
        chip.vRegisters.push_back(Region(areas, entry, "register page", AreaKind::kRegisters));
    });
    // Banks come before OTP areas in vFlash, whatever their order in the file.
    ForEachTable(table, "bank",
                 [&](const toml::table& entry) { chip.vFlash.push_back(Area(areas, entry, false)); });
    ForEachTable(table, "otp",
                 [&](const toml::table& entry) { chip.vFlash.push_back(Area(areas, entry, true)); });
    // Has to wait until every area is placed, as an entry can clash with one of another kind read
    // later.
    CheckOverlaps(areas);
    // Read after all RAM and register entries, so a word may stand before its area in the file.
    ForEachTable(table, "word", [&](const toml::table& entry) {
        const uint32_t width = NumberOr(entry, "width", 4);
        if (width != 1 && width != 2 && width != 4) {
            Fail(entry, "word width must be 1, 2 or 4");
        }
        chip.vWords.push_back({Number(entry, "address"), Number(entry, "value"), width});
        CheckFixed(areas, entry, "word", chip.vWords.back().uiAddress, width);
    });
    ForEachTable(table, "text", [&](const toml::table& entry) {
        chip.vTexts.push_back({Number(entry, "address"), Text(entry, "value")});
        // Requires room for one byte more than the text holds: a text of 3 bytes needs 4.
        CheckFixed(areas, entry, "text", chip.vTexts.back().uiAddress, chip.vTexts.back().sText.size() + 1);
    });
    return chip;
}

}  // namespace

ChipDescription ParseChipDescription(const std::string& text, const std::string& source) {
    try {
        // The parsed table is a temporary that lives until this statement ends, long enough for
        // the node pointers Chip keeps. The returned description must hold copies, not references
        // into the table.
        return Chip(toml::parse(text, std::string_view(source)));
    } catch (const toml::parse_error& error) {
        // The description is a string view, which need not end in a zero, so it is copied into a
        // string for %s.
        throw std::runtime_error(FormatText("chip file %s, line %u: %s", source.c_str(),
                                            static_cast<unsigned>(error.source().begin.line),
                                            std::string(error.description()).c_str()));
    } catch (const ChipFileError& error) {
        throw std::runtime_error(
            FormatText("chip file %s, line %u: %s", source.c_str(), error.Line(), error.what()));
    }
}

ChipDescription LoadChipDescription(const std::string& path) {
    // Binary mode hands the parser the file's bytes without line end translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("chip file " + path + ": cannot open it");
    }
    return ParseChipDescription(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), path);
}

std::string ShippedChipsDirectory() {
    // The macro has to end in a path separator, because LoadShippedChip appends the chip name
    // directly.
    return TOLVARIC_SIM_CHIPS;
}

std::string DefaultChipName() {
    // Without directory and extension, the form LoadShippedChip takes.
    return "tv5701-r4be";
}

ChipDescription LoadShippedChip(const std::string& name) {
    return LoadChipDescription(ShippedChipsDirectory() + name + ".toml");
}

}  // namespace sim
