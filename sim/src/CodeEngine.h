// One Unicorn engine of the simulated CPU, and what its translated code was made from: a copy of every page
// of memory it translated code from, as the page was then. Unicorn keeps translated code however the memory
// under it changes between runs (a host's write, another engine's run); before this engine runs again, the
// code of every byte that differs from its copy is dropped, so that the engine runs what memory now holds and
// keeps the translation of everything else.
//
// The CPU keeps one such engine per program it runs, so that programs loaded in turn at the same address (a
// programming algorithm and a verify algorithm, one block after another) are each translated once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "sim/ChipDescription.h"

struct uc_struct;
struct uc_tb;

namespace sim {

class CodeEngine {
  public:
    // The host memory of the page at an address (a multiple of kPageSize), or nullptr where the page has none
    // (a device, nothing mapped).
    using PageSource = std::function<const uint8_t*(uint32_t page)>;

    // Takes over `engine`, opened and mapped as the CPU's memory map says.
    CodeEngine(uc_struct* engine, PageSource pages);
    ~CodeEngine();
    CodeEngine(const CodeEngine&) = delete;
    CodeEngine& operator=(const CodeEngine&) = delete;

    uc_struct* Handle() const { return m_pEngine; }
    // Whether the code at `pc` is still what this engine translated from there.
    bool Knows(uint32_t pc) const;
    // Whether the engine has run nothing yet.
    bool Fresh() const { return m_kept.empty(); }
    // Before a run from `pc` that halts at `stops`: drops the code of every byte changed since it was
    // translated, and the code at each stop that came or went since the last run.
    void Prepare(uint32_t pc, const std::set<uint32_t>& stops);
    // Guest instructions translated by this engine.
    uint64_t Translated() const { return m_ullTranslated; }

  private:
    using Page = std::array<uint8_t, kPageSize>;

    // Copies the page at `page` when it is host memory not copied yet.
    void Keep(uint32_t page);
    void DropChangedCode(uint32_t page, Page& copy, const uint8_t* now);
    void DropCodeAtChangedStops(const std::set<uint32_t>& stops);
    // Called once per newly translated block, before it runs (Unicorn misses the first block an engine
    // translates, which Prepare copies the pages of).
    static void NoteTranslation(uc_struct* engine, uc_tb* block, uc_tb* previous, void* self);

    uc_struct* m_pEngine;
    PageSource m_pages;
    std::map<uint32_t, Page> m_kept;  // by page address
    std::set<uint32_t> m_stops;       // the stops of the last run, as the translated code knows them
    uint64_t m_ullTranslated = 0;
};

}  // namespace sim
