/*
 * Writes a memory map as the XML document GDB reads, and announces support for it in a
 * semicolon-separated feature list.
 */
#include "remote/MemoryMapXml.h"

#include <algorithm>

#include "common/TextFormat.h"

namespace remote {

std::string MemoryMapXml(const std::vector<MemoryMapEntry>& entries) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory Map V1.0//EN\"\n"
        "                            \"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n"
        "<memory-map>\n";
    for (const MemoryMapEntry& entry : entries) {
        if (entry.kind == MemoryMapEntry::Kind::kRam) {
            xml += FormatText("  <memory type=\"ram\" start=\"0x%08X\" length=\"0x%X\"/>\n", entry.uiStart,
                              entry.uiLength);
        } else {
            // Every kind other than kRam ends up here and needs a block size, because GDB erases
            // flash in units of it.
            xml += FormatText(
                "  <memory type=\"flash\" start=\"0x%08X\" length=\"0x%X\">\n"
                "    <property name=\"blocksize\">0x%X</property>\n"
                "  </memory>\n",
                entry.uiStart, entry.uiLength, entry.uiBlockSize);
        }
    }
    return xml + "</memory-map>\n";
}

std::string WithMemoryMapFeature(std::string_view supported) {
    std::string reply(supported);
    // Whole items are compared, so a longer name containing the feature does not count. For "a;b"
    // the last search finds no semicolon, the minimum makes that 3, and start becomes 4, which
    // ends the loop.
    for (size_t start = 0; start <= reply.size();) {
        const size_t end = std::min(reply.find(';', start), reply.size());
        if (std::string_view(reply).substr(start, end - start) == kMemoryMapFeature) {
            return reply;
        }
        start = end + 1;
    }
    return reply + (reply.empty() ? "" : ";") + std::string(kMemoryMapFeature);
}

}  // namespace remote
