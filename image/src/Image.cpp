#include "image/Image.h"

#include <algorithm>
#include <utility>

#include "common/TextFormat.h"
#include "image/BlockView.h"
#include "image/ImageError.h"

namespace image {

namespace {

constexpr uint64_t kLastAddress = 0xFFFFFFFF;
// How many times what a block holds it may reserve ahead for what may follow: bounded, as the bytes that may
// follow an image's block may as well go to other blocks.
constexpr size_t kMostAhead = 16;

// Appends `count` bytes to `bytes`; when the bytes do not fit, room for what may follow too.
void Append(std::vector<uint8_t>& bytes, const uint8_t* data, size_t count, size_t following) {
    const size_t needed = bytes.size() + count;
    if (following != 0 && needed > bytes.capacity()) {
        bytes.reserve(needed + std::min(following, kMostAhead * needed));
    }
    bytes.insert(bytes.end(), data, data + count);
}

// The stored blocks as views, in address order.
std::vector<BlockView> StoredViews(const std::map<uint32_t, std::vector<uint8_t>>& stored) {
    std::vector<BlockView> views;
    views.reserve(stored.size());
    for (const auto& [start, bytes] : stored) {
        views.push_back({start, bytes});
    }
    return views;
}

}  // namespace

Image::Image(std::string source) : m_sSource(std::move(source)) {}

bool Image::FitsAddressSpace(uint64_t address, size_t count) {
    // Compared as distances from the top, so that no sum can wrap.
    return count == 0 || (address <= kLastAddress && uint64_t{count} - 1 <= kLastAddress - address);
}

// The place is put into words only for an error: a reader adds data for every line of its file.
void Image::Add(uint64_t address, const uint8_t* data, size_t count, size_t line, size_t following) {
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
            Append(previous->second, data, count, following);
            return;
        }
    }
    m_blocks.emplace(start, std::vector<uint8_t>(data, data + count));
}

void Image::AddWarning(std::string warning) {
    m_vWarnings.push_back(std::move(warning));
}

// The bytes over stored ones replace them in place; the rest go in as new data, between and beside the
// blocks.
uint64_t Image::Overlay(uint32_t address, const std::vector<uint8_t>& bytes) {
    const uint64_t end = uint64_t{address} + bytes.size();
    uint64_t replaced = 0;
    std::vector<std::pair<uint64_t, uint64_t>> covered;  // [first, end) of the stored bytes replaced
    for (auto& [start, stored] : m_blocks) {
        const uint64_t first = std::max<uint64_t>(start, address);
        const uint64_t last = std::min<uint64_t>(start + stored.size(), end);
        if (first < last) {
            std::copy(bytes.begin() + static_cast<ptrdiff_t>(first - address),
                      bytes.begin() + static_cast<ptrdiff_t>(last - address),
                      stored.begin() + static_cast<ptrdiff_t>(first - start));
            covered.emplace_back(first, last);
            replaced += last - first;
        }
    }
    uint64_t next = address;
    covered.emplace_back(end, end);
    for (const auto& [first, last] : covered) {
        if (next < first) {
            Add(next, bytes.data() + (next - address), static_cast<size_t>(first - next));
        }
        next = last;
    }
    return replaced;
}

uint64_t Image::ByteCount() const {
    uint64_t total = 0;
    for (const auto& [address, bytes] : m_blocks) {
        total += bytes.size();
    }
    return total;
}

// Blocks added out of order may meet their successor only now.
std::vector<ImageBlock> Image::Blocks() const {
    return JoinBlocks(StoredViews(m_blocks));
}

// Cut from the stored blocks without joining them first.
std::vector<ImageBlock> Image::Pieces(uint32_t maxBytes) const {
    return CutPieces(StoredViews(m_blocks), maxBytes);
}

}  // namespace image
