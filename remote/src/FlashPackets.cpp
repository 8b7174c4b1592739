/*
 * Serves the vFlash packets of a GDB client from the server's side. Erase requests are only
 * checked against the flash regions; written bytes are gathered in m_runs, and nothing reaches the
 * target until vFlashDone hands all runs to the load callback in one call. The runs are keyed by
 * start address and neither overlap nor touch, which Collect keeps true by merging.
 */
#include "remote/FlashPackets.h"

#include <algorithm>
#include <iterator>

#include "remote/HexPair.h"
#include "remote/Packet.h"

namespace remote {
namespace {

constexpr std::string_view kErase = "vFlashErase:";
constexpr std::string_view kWrite = "vFlashWrite:";
constexpr std::string_view kDone = "vFlashDone";
constexpr const char* kOk = "OK";
constexpr const char* kMalformed = "E00";
constexpr const char* kRefused = "E01";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Computed in 64 bits, so a region that ends at the top of the 32-bit space does not wrap to 0.
uint64_t EndOf(const hostkit::MemoryRange& range) {
    return uint64_t{range.uiStart} + range.uiLength;
}

}  // namespace

FlashPackets::FlashPackets(std::vector<hostkit::MemoryRange> flash) : m_flash(std::move(flash)) {
    std::sort(
        m_flash.begin(), m_flash.end(),
        [](const hostkit::MemoryRange& a, const hostkit::MemoryRange& b) { return a.uiStart < b.uiStart; });
}

// A packet that is none of the three gives nullopt, which leaves it to the caller.
std::optional<std::string> FlashPackets::Answer(std::string_view packet, const Load& load) {
    if (StartsWith(packet, kErase)) {
        return Erase(packet.substr(kErase.size()));
    }
    if (StartsWith(packet, kWrite)) {
        return Write(packet.substr(kWrite.size()));
    }
    if (packet == kDone) {
        return Done(load);
    }
    return std::nullopt;
}

// Walks the regions in ascending order, which the constructor's sort provides, and so accepts a
// range that spans adjacent ones. With regions 0x000-0x0FF and 0x100-0x1FF, 0x100 bytes at 0x80
// must reach 0x180: covered goes from 0x80 to 0x100, then to 0x200. A gap stops it from growing.
bool FlashPackets::InFlash(uint64_t start, uint64_t count) const {
    const uint64_t end = start + count;
    uint64_t covered = start;  // every byte below it is held
    for (const hostkit::MemoryRange& region : m_flash) {
        if (region.uiStart <= covered && EndOf(region) > covered) {
            covered = EndOf(region);
        }
    }
    return count > 0 && covered >= end;
}

std::string FlashPackets::Erase(std::string_view arguments) const {
    const std::optional<HexPair> range = ParseHexPair(arguments);
    if (!range || range->ullFirst > UINT32_MAX || range->ullSecond > UINT32_MAX) {
        return kMalformed;
    }
    return InFlash(range->ullFirst, range->ullSecond) ? kOk : kRefused;
}

std::string FlashPackets::Write(std::string_view arguments) {
    const size_t colon = arguments.find(':');
    const std::optional<uint64_t> address =
        colon == std::string_view::npos ? std::nullopt : HexNumber(arguments.substr(0, colon));
    std::optional<std::vector<uint8_t>> bytes =
        address ? UnescapeBinary(arguments.substr(colon + 1)) : std::nullopt;
    // A missing colon, a bad address and a bad escape all leave bytes empty-handed (nullopt), so
    // the address is dereferenced only when it was parsed.
    if (!bytes || *address > UINT32_MAX) {
        return kMalformed;
    }
    if (bytes->empty()) {
        return kOk;
    }
    if (!InFlash(*address, bytes->size())) {
        return kRefused;
    }
    Collect(static_cast<uint32_t>(*address), std::move(*bytes));
    return kOk;
}

// Later bytes win over earlier ones at the same address. A run that starts exactly at `address` is
// handled as the previous one, because upper_bound passes over it.
void FlashPackets::Collect(uint32_t address, std::vector<uint8_t> bytes) {
    const uint64_t end = uint64_t{address} + bytes.size();
    uint32_t start = address;
    std::vector<uint8_t> merged = std::move(bytes);
    // A run that begins before the bytes and reaches them takes them in.
    auto next = m_runs.upper_bound(address);
    if (next != m_runs.begin()) {
        const auto previous = std::prev(next);
        const uint64_t previousEnd = uint64_t{previous->first} + previous->second.size();
        if (previousEnd >= address) {
            std::vector<uint8_t> run = std::move(previous->second);
            // Four bytes at 0x106 meeting a run of 8 at 0x100 get offset 6, and the run grows to
            // 10.
            const size_t offset = address - previous->first;
            run.resize(std::max<uint64_t>(run.size(), offset + merged.size()));
            std::copy(merged.begin(), merged.end(), run.begin() + static_cast<std::ptrdiff_t>(offset));
            start = previous->first;
            merged = std::move(run);
            next = m_runs.erase(previous);
        }
    }
    // Runs that begin inside the bytes or right after them keep what lies beyond the bytes.
    while (next != m_runs.end() && next->first <= end) {
        // Only the tail past the merged bytes is kept: with bytes up to 0x108 and a run at 0x104,
        // the run's first 4 bytes are dropped.
        const uint64_t runEnd = uint64_t{next->first} + next->second.size();
        if (runEnd > uint64_t{start} + merged.size()) {
            const auto kept =
                next->second.begin() + static_cast<std::ptrdiff_t>(start + merged.size() - next->first);
            merged.insert(merged.end(), kept, next->second.end());
        }
        next = m_runs.erase(next);
    }
    m_runs.emplace(start, std::move(merged));
}

std::string FlashPackets::Done(const Load& load) {
    std::vector<FlashBlock> blocks;
    for (auto& [address, bytes] : m_runs) {
        blocks.push_back({address, std::move(bytes)});
    }
    // Cleared before loading, so the next download starts empty even when this one fails. Without
    // any runs the callback is not called and the answer is OK.
    m_runs.clear();
    return blocks.empty() || load(blocks) ? kOk : kRefused;
}

}  // namespace remote
