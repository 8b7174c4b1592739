#include "CodeEngine.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

// The bytes at a run's start that tell one program's code from another's.
constexpr uint32_t kEntryBytes = 32;
// Changed bytes closer than this are dropped as one range.
constexpr size_t kMergedGap = 16;
// Unchanged bytes are passed over this many at a time.
constexpr size_t kComparedChunk = 64;

uint32_t PageOf(uint64_t address) {
    return static_cast<uint32_t>(address & ~uint64_t{kPageSize - 1});
}

}  // namespace

CodeEngine::CodeEngine(uc_struct* engine, PageSource pages) : m_pEngine(engine), m_pages(std::move(pages)) {
    uc_hook hook;
    if (uc_hook_add(m_pEngine, &hook, UC_HOOK_EDGE_GENERATED, reinterpret_cast<void*>(&NoteTranslation), this,
                    1, 0) != UC_ERR_OK) {
        uc_close(m_pEngine);
        throw std::runtime_error("cannot follow the CPU's translated code");
    }
}

// Unicorn 2.0.1 frees the bitmap it keeps of a page that the guest wrote while it held code when the page's
// code is dropped, not at uc_close: the code of every page the engine translated from is dropped first.
CodeEngine::~CodeEngine() {
    for (const auto& kept : m_kept) {
        uc_ctl_remove_cache(m_pEngine, uint64_t{kept.first}, uint64_t{kept.first} + kPageSize);
    }
    uc_close(m_pEngine);
}

bool CodeEngine::Knows(uint32_t pc) const {
    const uint32_t page = PageOf(pc);
    const auto kept = m_kept.find(page);
    const uint8_t* now = m_pages(page);
    if (kept == m_kept.end() || now == nullptr) {
        return false;
    }
    const uint32_t offset = pc - page;
    const uint32_t count = std::min(kEntryBytes, kPageSize - offset);
    return std::memcmp(kept->second.data() + offset, now + offset, count) == 0;
}

void CodeEngine::Prepare(uint32_t pc, const std::set<uint32_t>& stops) {
    for (auto& [page, copy] : m_kept) {
        const uint8_t* now = m_pages(page);
        if (now != nullptr && std::memcmp(copy.data(), now, copy.size()) != 0) {
            DropChangedCode(page, copy, now);
        }
    }
    // The first block of the run may be the first this engine translates, and may end in the next page.
    Keep(PageOf(pc));
    if (PageOf(pc) + uint64_t{kPageSize} < (uint64_t{1} << 32)) {
        Keep(PageOf(pc) + kPageSize);
    }
    std::vector<uint64_t> exits(stops.begin(), stops.end());
    if (uc_ctl_set_exits(m_pEngine, exits.data(), exits.size()) != UC_ERR_OK) {
        throw std::runtime_error("cannot set the breakpoints");
    }
    DropCodeAtChangedStops(stops);
}

void CodeEngine::Keep(uint32_t page) {
    if (m_kept.count(page) != 0) {
        return;
    }
    if (const uint8_t* now = m_pages(page)) {
        std::memcpy(m_kept[page].data(), now, kPageSize);
    }
}

void CodeEngine::DropChangedCode(uint32_t page, Page& copy, const uint8_t* now) {
    size_t at = 0;
    while (at < copy.size()) {
        while (at + kComparedChunk <= copy.size() && std::memcmp(&copy[at], now + at, kComparedChunk) == 0) {
            at += kComparedChunk;
        }
        while (at < copy.size() && copy[at] == now[at]) {
            ++at;
        }
        if (at == copy.size()) {
            break;
        }
        const size_t first = at;
        size_t last = at;  // the last changed byte so far
        while (at < copy.size() && at <= last + kMergedGap) {
            if (copy[at] != now[at]) {
                last = at;
            }
            ++at;
        }
        uc_ctl_remove_cache(m_pEngine, uint64_t{page} + first, uint64_t{page} + last + 1);
    }
    std::memcpy(copy.data(), now, copy.size());
}

// Unicorn looks at its exits when it translates code: code translated for the last run's stops would run
// past a new one, or halt at one taken away. The code at every stop that came or went is dropped.
void CodeEngine::DropCodeAtChangedStops(const std::set<uint32_t>& stops) {
    std::vector<uint32_t> changed;
    std::set_symmetric_difference(stops.begin(), stops.end(), m_stops.begin(), m_stops.end(),
                                  std::back_inserter(changed));
    for (const uint32_t address : changed) {
        uc_ctl_remove_cache(m_pEngine, uint64_t{address}, uint64_t{address} + 4);
    }
    m_stops = stops;
}

void CodeEngine::NoteTranslation(uc_struct*, uc_tb* block, uc_tb*, void* self) {
    auto* engine = static_cast<CodeEngine*>(self);
    engine->m_ullTranslated += block->icount;
    const uint64_t end = block->pc + std::max<uint64_t>(block->size, 1);
    for (uint64_t page = PageOf(block->pc); page < end; page += kPageSize) {
        engine->Keep(static_cast<uint32_t>(page));
    }
}

}  // namespace sim
