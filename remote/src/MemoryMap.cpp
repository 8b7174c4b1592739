/*
 * Turns a memory map in XML into the list of RAM ranges inside the 32-bit address space. The text
 * is scanned into elements, and only opening memory elements of type ram contribute. Malformed
 * XML, or a RAM entry without usable numbers, throws instead of yielding a partial list.
 */
#include "remote/MemoryMap.h"

#include <algorithm>

#include "remote/XmlElements.h"

namespace remote {

std::vector<hostkit::MemoryRange> ReadMemoryMapRam(std::string_view xml) {
    constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
    const std::optional<std::vector<XmlElement>> elements = ScanXmlElements(xml);
    if (!elements) {
        throw hostkit::PortError("the GDB server's memory map is not well-formed XML");
    }
    std::vector<hostkit::MemoryRange> ram;
    for (const XmlElement& element : *elements) {
        const std::string* type = Attribute(element, "type");
        if (element.sName != "memory" || element.bEnd || type == nullptr || *type != "ram") {
            continue;
        }
        const std::optional<uint64_t> start = NumberAttribute(element, "start");
        const std::optional<uint64_t> length = NumberAttribute(element, "length");
        if (!start || !length) {
            throw hostkit::PortError(
                "the GDB server's memory map has a RAM entry without a valid start or length");
        }
        if (*start<kAddressSpace&& * length> 0) {
            // Cutting the length to 2^32 before adding keeps the 64-bit sum from wrapping. Start
            // 0xFFFFF000 with length 0x2000 is cut at 2^32, which leaves 0x1000.
            const uint64_t inside =
                std::min(*start + std::min(*length, kAddressSpace), kAddressSpace) - *start;
            // A range's length is 32-bit: the whole address space is one byte short of it.
            ram.push_back(
                {static_cast<uint32_t>(*start), static_cast<uint32_t>(std::min(inside, kAddressSpace - 1))});
        }
    }
    return ram;
}

}  // namespace remote
