// The memory map a server sends for qXfer:memory-map:read (GDB's memory-map DTD): RAM, and flash with the
// size of its erase blocks, which GDB programs through vFlashErase, vFlashWrite and vFlashDone instead of
// memory writes. GDB treats an address outside every entry as its "mem inaccessible-by-default" setting
// says: by default it refuses to read or write it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// What a qSupported reply offers for the memory map.
constexpr std::string_view kMemoryMapFeature = "qXfer:memory-map:read+";

struct MemoryMapEntry {
    enum class Kind { kRam, kFlash };
    Kind kind = Kind::kRam;
    uint32_t uiStart = 0;
    uint32_t uiLength = 0;
    uint32_t uiBlockSize = 0;  // flash: the erase block
};

// The document, the entries in the order given.
std::string MemoryMapXml(const std::vector<MemoryMapEntry>& entries);

// A qSupported reply with kMemoryMapFeature added, unless it offers it already.
std::string WithMemoryMapFeature(std::string_view supported);

}  // namespace remote
