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

void Image::Add(uint64_t address, const uint8_t* data, size_t count, const std::string& where) {
    const char* place = where.empty() ? m_sSource.c_str() : where.c_str();
    if (count == 0) {
        return;
    }
    if (!FitsAddressSpace(address, count)) {
        throw InputError(FormatText("%s: data at 0x%llX lies beyond the 32-bit address space", place,
                                    static_cast<unsigned long long>(address)));
    }
    const auto start = static_cast<uint32_t>(address);
    const uint64_t end = address + count;
    auto next = m_blocks.lower_bound(start);
    if (next != m_blocks.end() && next->first < end) {
        throw InputError(FormatText("%s: data at 0x%08X overlaps other data of the image at 0x%08X", place,
                                    start, next->first));
    }
    if (next != m_blocks.begin()) {
        auto previous = std::prev(next);
        const uint64_t previousEnd = uint64_t{previous->first} + previous->second.size();
        if (previousEnd > start) {
            throw InputError(FormatText("%s: data at 0x%08X overlaps other data of the image at 0x%08X",
                                        place, start, previous->first));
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

std::vector<ImageBlock> Image::Pieces(uint32_t maxBytes) const {
    std::vector<ImageBlock> pieces;
    for (const ImageBlock& block : Blocks()) {
        uint64_t address = block.uiAddress;
        while (address < block.End()) {
            const uint64_t boundary = (address / maxBytes + 1) * maxBytes;
            const uint64_t end = std::min(boundary, block.End());
            const auto first = block.vBytes.begin() + static_cast<std::ptrdiff_t>(address - block.uiAddress);
            pieces.push_back(
                {static_cast<uint32_t>(address),
                 std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(end - address))});
            address = end;
        }
    }
    return pieces;
}

}  // namespace tolflash
