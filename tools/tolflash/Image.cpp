#include "Image.h"

#include <algorithm>
#include <utility>

#include "ToolError.h"
#include "common/TextFormat.h"

namespace tolflash {

namespace {

constexpr uint64_t kLastAddress = 0xFFFFFFFF;

}  // namespace

Image::Image(std::string source) : m_sSource(std::move(source)) {}

bool Image::FitsAddressSpace(uint64_t address, size_t count) {
    // Compared as distances from the top, so that no sum can wrap.
    return count == 0 || (address <= kLastAddress && uint64_t{count} - 1 <= kLastAddress - address);
}

// The place is put into words only for an error: a reader adds data for every line of its file.
void Image::Add(uint64_t address, const uint8_t* data, size_t count, size_t line) {
    const auto place = [&] { return line == 0 ? m_sSource : FormatText("%s: %zu", m_sSource.c_str(), line); };
    if (count == 0) {
        return;
    }
    if (!FitsAddressSpace(address, count)) {
        throw InputError(FormatText("%s: data at 0x%llX lies beyond the 32-bit address space",
                                    place().c_str(), static_cast<unsigned long long>(address)));
    }
    const auto start = static_cast<uint32_t>(address);
    const uint64_t end = address + count;
    auto next = m_blocks.lower_bound(start);
    if (next != m_blocks.end() && next->first < end) {
        throw InputError(FormatText("%s: data at 0x%08X overlaps other data of the image at 0x%08X",
                                    place().c_str(), start, next->first));
    }
    if (next != m_blocks.begin()) {
        auto previous = std::prev(next);
        const uint64_t previousEnd = uint64_t{previous->first} + previous->second.size();
        if (previousEnd > start) {
            throw InputError(FormatText("%s: data at 0x%08X overlaps other data of the image at 0x%08X",
                                        place().c_str(), start, previous->first));
        }
        if (previousEnd == start) {
            previous->second.insert(previous->second.end(), data, data + count);
            return;
        }
    }
    m_blocks.emplace(start, std::vector<uint8_t>(data, data + count));
}

void Image::AddWarning(std::string warning) {
    m_vWarnings.push_back(std::move(warning));
}

uint64_t Image::ByteCount() const {
    uint64_t total = 0;
    for (const auto& [address, bytes] : m_blocks) {
        total += bytes.size();
    }
    return total;
}

std::vector<ImageBlock> Image::Blocks() const {
    std::vector<ImageBlock> blocks;
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        // Blocks added out of order may meet their successor only now.
        if (!blocks.empty() && blocks.back().End() == it->first) {
            blocks.back().vBytes.insert(blocks.back().vBytes.end(), it->second.begin(), it->second.end());
        } else {
            blocks.push_back({it->first, it->second});
        }
    }
    return blocks;
}

// Cut from the stored blocks without joining them first: a block that meets the piece before it continues
// that piece unless a multiple of `maxBytes` lies between them.
std::vector<ImageBlock> Image::Pieces(uint32_t maxBytes) const {
    std::vector<ImageBlock> pieces;
    for (const auto& [start, bytes] : m_blocks) {
        uint64_t address = start;
        auto from = bytes.begin();
        while (from != bytes.end()) {
            const uint64_t boundary = (address / maxBytes + 1) * maxBytes;
            const auto count = static_cast<std::ptrdiff_t>(
                std::min<uint64_t>(boundary - address, static_cast<uint64_t>(bytes.end() - from)));
            if (pieces.empty() || pieces.back().End() != address || address % maxBytes == 0) {
                pieces.push_back({static_cast<uint32_t>(address), {}});
            }
            pieces.back().vBytes.insert(pieces.back().vBytes.end(), from, from + count);
            address += static_cast<uint64_t>(count);
            from += count;
        }
    }
    return pieces;
}

}  // namespace tolflash
