/*
 * Turns the planned work per bank into console lines, JSON fields and a closing summary in a
 * single pass. ReportDryRun prints each bank through BankLine, adds its figures to the totals and
 * appends its table to the list. The summary is then built from the totals alone.
 */
#include "DryRunReport.h"

#include "common/TextFormat.h"

namespace tolflash {

using flashkit::BankWork;
using flashkit::CountText;

using flashkit::BankWork;

namespace {

std::string BankLine(const BankWork& work) {
    std::vector<std::string> parts;
    if (!work.vErasedSectors.empty()) {
        std::string sectors;
        for (const std::string& sector : work.vErasedSectors) {
            sectors += (sectors.empty() ? "" : ", ") + sector;
        }
        // One erased sector reads "erase sector 4 (...)", two read "erase sectors 4, 5 (...)".
        parts.push_back(FormatText("erase sector%s %s (%s)", work.vErasedSectors.size() == 1 ? "" : "s",
                                   sectors.c_str(), CountText(work.ullErasedBytes, "byte").c_str()));
    }
    if (work.ullBlocks != 0) {
        parts.push_back("write " + CountText(work.ullWrittenBytes, "byte") + " in " +
                        CountText(work.ullBlocks, "block"));
    }
    for (const AddressRange& range : work.vChecked) {
        parts.push_back(FormatText("blank-check 0x%08X-0x%08X", range.uiLow, range.uiHigh));
    }
    std::string line = "  bank " + work.sBank + ":";
    // The first part follows the colon after a space, each later one after a semicolon.
    for (size_t i = 0; i < parts.size(); ++i) {
        line += (i == 0 ? " " : "; ") + parts[i];
    }
    return line;
}

}  // namespace

std::string ReportDryRun(const std::vector<BankWork>& banks, Console& console, toml::table& result) {
    toml::array list;
    uint64_t sectors = 0;
    uint64_t bytes = 0;
    uint64_t blocks = 0;
    uint64_t checked = 0;
    for (const BankWork& work : banks) {
        // A bank without work is left out of the lines, the totals and the JSON alike.
        if (work.vErasedSectors.empty() && work.ullBlocks == 0 && work.vChecked.empty()) {
            continue;
        }
        console.Line(BankLine(work));
        sectors += work.vErasedSectors.size();
        bytes += work.ullWrittenBytes;
        blocks += work.ullBlocks;
        // Counted here because the array declared below takes the same name and hides the counter
        // for the rest of the loop body.
        checked += work.vChecked.size();
        toml::array erased;
        for (const std::string& sector : work.vErasedSectors) {
            erased.push_back(sector);
        }
        toml::array checked;
        for (const AddressRange& range : work.vChecked) {
            checked.push_back(FormatText("0x%08X-0x%08X", range.uiLow, range.uiHigh));
        }
        // TOML integers are signed 64-bit, hence the casts from the unsigned counters.
        list.push_back(toml::table{{"bank", work.sBank},
                                   {"erasedSectors", erased},
                                   {"erasedBytes", static_cast<int64_t>(work.ullErasedBytes)},
                                   {"writtenBytes", static_cast<int64_t>(work.ullWrittenBytes)},
                                   {"blocks", static_cast<int64_t>(work.ullBlocks)},
                                   {"checked", checked}});
    }
    // insert leaves a key that already exists as it is, so the caller's table must not yet hold
    // dryRun or banks for these values to get in.
    result.insert("dryRun", true);
    result.insert("banks", list);
    std::vector<std::string> parts;
    if (sectors != 0) {
        parts.push_back("erase " + CountText(sectors, "sector"));
    }
    if (blocks != 0) {
        parts.push_back("write " + CountText(bytes, "byte") + " in " + CountText(blocks, "block"));
    }
    if (checked != 0) {
        parts.push_back("blank-check " + CountText(checked, "range"));
    }
    // Totals of 2 sectors and 353 bytes in 3 blocks read "would erase 2 sectors and write 353
    // bytes in 3 blocks".
    std::string summary = "dry run: would ";
    for (size_t i = 0; i < parts.size(); ++i) {
        summary += (i == 0 ? "" : " and ") + parts[i];
    }
    return summary + "; the target was not changed";
}

}  // namespace tolflash
