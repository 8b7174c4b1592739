/*
 * Drops the banks without work once, in DryRunOf, and renders what is left in three independent
 * ways: console lines, JSON fields and a summary. The renderers do not filter again, so they rely
 * on a result that came from DryRunOf. Shared helpers word ranges and writes, which keeps the
 * outputs consistent with one another.
 */
#include "DryRunResult.h"

#include "common/TextFormat.h"
#include "flashkit/QuantityText.h"

namespace tolflash {

using flashkit::BankWork;
using flashkit::CountText;

namespace {

// Sectors, blocks and ranges decide; the byte counts are not looked at.
bool HasWork(const BankWork& work) {
    return !work.vErasedSectors.empty() || work.ullBlocks != 0 || !work.vChecked.empty();
}

// Both bounds are padded to eight hex digits: 0x1000 to 0x1FFF becomes "0x00001000-0x00001FFF".
std::string RangeText(const AddressRange& range) {
    return FormatText("0x%08X-0x%08X", range.uiLow, range.uiHigh);
}

// "write 240 bytes in 1 block"
std::string WriteText(uint64_t bytes, uint64_t blocks) {
    return "write " + CountText(bytes, "byte") + " in " + CountText(blocks, "block");
}

// The parts with `separator` between them.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        // No separator goes before the first part, so a single part stands alone and an empty list
        // gives an empty text.
        text += (i == 0 ? "" : separator) + parts[i];
    }
    return text;
}

// The order is fixed as erase, write, blank-check. HasWork tests the same three conditions, so a
// bank kept by DryRunOf has at least one part after the colon.
std::string BankLine(const BankWork& work) {
    std::vector<std::string> parts;
    if (!work.vErasedSectors.empty()) {
        parts.push_back(FormatText("erase sector%s %s (%s)", work.vErasedSectors.size() == 1 ? "" : "s",
                                   Joined(work.vErasedSectors, ", ").c_str(),
                                   CountText(work.ullErasedBytes, "byte").c_str()));
    }
    if (work.ullBlocks != 0) {
        parts.push_back(WriteText(work.ullWrittenBytes, work.ullBlocks));
    }
    for (const AddressRange& range : work.vChecked) {
        parts.push_back("blank-check " + RangeText(range));
    }
    return "  bank " + work.sBank + ": " + Joined(parts, "; ");
}

// Every field is written even when its list is empty or its count is 0, so a reader of the JSON
// finds the same keys in each bank.
toml::table BankJson(const BankWork& work) {
    toml::array erased;
    for (const std::string& sector : work.vErasedSectors) {
        erased.push_back(sector);
    }
    toml::array checked;
    for (const AddressRange& range : work.vChecked) {
        checked.push_back(RangeText(range));
    }
    return toml::table{{"bank", work.sBank},
                       {"erasedSectors", erased},
                       {"erasedBytes", static_cast<int64_t>(work.ullErasedBytes)},
                       {"writtenBytes", static_cast<int64_t>(work.ullWrittenBytes)},
                       {"blocks", static_cast<int64_t>(work.ullBlocks)},
                       {"checked", checked}};
}

}  // namespace

DryRunResult DryRunOf(const std::vector<BankWork>& planned) {
    DryRunResult result;
    for (const BankWork& work : planned) {
        if (HasWork(work)) {
            // The bank is copied, so the result does not depend on the planned list afterwards.
            result.vBanks.push_back(work);
        }
    }
    return result;
}

std::vector<std::string> BankLines(const DryRunResult& result) {
    std::vector<std::string> lines;
    for (const BankWork& work : result.vBanks) {
        lines.push_back(BankLine(work));
    }
    return lines;
}

toml::table JsonFields(const DryRunResult& result) {
    toml::array banks;
    for (const BankWork& work : result.vBanks) {
        banks.push_back(BankJson(work));
    }
    return toml::table{{"dryRun", true}, {"banks", banks}};
}

// Adds up all banks before wording anything. One bank with 1 sector and 240 bytes in 1 block and
// another with 1 sector and 113 bytes in 2 blocks give "erase 2 sectors and write 353 bytes in 3
// blocks".
std::string SummaryText(const DryRunResult& result) {
    uint64_t sectors = 0;
    uint64_t bytes = 0;
    uint64_t blocks = 0;
    uint64_t checked = 0;
    for (const BankWork& work : result.vBanks) {
        sectors += work.vErasedSectors.size();
        bytes += work.ullWrittenBytes;
        blocks += work.ullBlocks;
        checked += work.vChecked.size();
    }
    std::vector<std::string> parts;
    if (sectors != 0) {
        parts.push_back("erase " + CountText(sectors, "sector"));
    }
    if (blocks != 0) {
        parts.push_back(WriteText(bytes, blocks));
    }
    if (checked != 0) {
        parts.push_back("blank-check " + CountText(checked, "range"));
    }
    return "dry run: would " + Joined(parts, " and ") + "; the target was not changed";
}

}  // namespace tolflash
