#include "sim/ChipDescription.h"

#include <toml++/toml.h>
#include <limits>
#include <stdexcept>

namespace sim {
namespace {

uint32_t Number(const toml::table& table, const char* key) {
    const std::optional<int64_t> value = table[key].value<int64_t>();
    if (!value || *value < 0 || *value > std::numeric_limits<uint32_t>::max()) {
        throw std::runtime_error(std::string("needs a 32-bit unsigned number for '") + key + "'");
    }
    return static_cast<uint32_t>(*value);
}

uint32_t NumberOr(const toml::table& table, const char* key, uint32_t absent) {
    return table.contains(key) ? Number(table, key) : absent;
}

std::string Text(const toml::table& table, const char* key) {
    const std::optional<std::string> value = table[key].value<std::string>();
    if (!value) {
        throw std::runtime_error(std::string("needs a text for '") + key + "'");
    }
    return *value;
}

// Calls `read` for every table of the array of tables `key` (none when absent).
template <typename Read>
void ForEachTable(const toml::table& table, const char* key, Read&& read) {
    const toml::array* array = table[key].as_array();
    if (array == nullptr) {
        return;
    }
    for (const toml::node& node : *array) {
        const toml::table* entry = node.as_table();
        if (entry == nullptr) {
            throw std::runtime_error(std::string("needs tables in '") + key + "'");
        }
        read(*entry);
    }
}

CoreType Core(const std::string& name) {
    if (name == "cortex-r4") {
        return CoreType::kCortexR4;
    }
    if (name == "cortex-m3") {
        return CoreType::kCortexM3;
    }
    throw std::runtime_error("unknown core '" + name + "' (cortex-r4 or cortex-m3)");
}

MemoryRegion Region(const toml::table& table) {
    return {Number(table, "start"), Number(table, "length")};
}

FlashAreaLayout Area(const toml::table& table, bool otp) {
    FlashAreaLayout area;
    area.uiBank = Number(table, "bank");
    area.uiStart = Number(table, "start");
    area.uiCorrectionStart = Number(table, "correction");
    area.bOtp = otp;
    if (otp) {
        area.uiLength = Number(table, "length");
        return area;
    }
    // Sector groups: `count` sectors of `length` bytes each, numbered on from the previous group.
    uint32_t address = area.uiStart;
    ForEachTable(table, "sectors", [&](const toml::table& group) {
        const uint32_t length = Number(group, "length");
        for (uint32_t i = Number(group, "count"); i > 0; --i) {
            area.vSectors.push_back({static_cast<uint32_t>(area.vSectors.size()), address, length});
            address += length;
        }
    });
    area.uiLength = address - area.uiStart;
    return area;
}

ChipDescription Chip(const toml::table& table) {
    ChipDescription chip;
    chip.sName = Text(table, "name");
    chip.sDescription = Text(table, "description");
    chip.core = Core(Text(table, "core"));
    chip.bBigEndian = table["big_endian"].value_or(false);
    chip.uiFlashController = Number(table, "flash_controller");
    ForEachTable(table, "ram", [&](const toml::table& entry) { chip.vRam.push_back(Region(entry)); });
    ForEachTable(table, "registers",
                 [&](const toml::table& entry) { chip.vRegisters.push_back(Region(entry)); });
    ForEachTable(table, "bank", [&](const toml::table& entry) { chip.vFlash.push_back(Area(entry, false)); });
    ForEachTable(table, "otp", [&](const toml::table& entry) { chip.vFlash.push_back(Area(entry, true)); });
    ForEachTable(table, "word", [&](const toml::table& entry) {
        const uint32_t width = NumberOr(entry, "width", 4);
        if (width != 1 && width != 2 && width != 4) {
            throw std::runtime_error("word width must be 1, 2 or 4");
        }
        chip.vWords.push_back({Number(entry, "address"), Number(entry, "value"), width});
    });
    ForEachTable(table, "text", [&](const toml::table& entry) {
        chip.vTexts.push_back({Number(entry, "address"), Text(entry, "value")});
    });
    return chip;
}

}  // namespace

ChipDescription LoadChipDescription(const std::string& path) {
    try {
        return Chip(toml::parse_file(path));
    } catch (const toml::parse_error& error) {
        throw std::runtime_error("chip file " + path + ": " + std::string(error.description()));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("chip file " + path + ": " + error.what());
    }
}

std::string ShippedChipsDirectory() {
    return TOLVARIC_SIM_CHIPS;
}

std::string DefaultChipName() {
    return "tv5701-r4be";
}

ChipDescription LoadShippedChip(const std::string& name) {
    return LoadChipDescription(ShippedChipsDirectory() + name + ".toml");
}

}  // namespace sim
