/*
 * Works out what a load, an erase or a blank check would do to each flash bank, from the
 * properties and the device description alone, without a host. Each plan starts with one empty
 * entry per configured bank, in configuration order, and adds its work to the entry of the bank
 * concerned, so an idle bank still appears. For a load, the sectors to be erased are found first,
 * because they also decide which blocks may be joined.
 */
#include "flashkit/DryRun.h"

#include <algorithm>
#include <map>

#include "config/AddressArea.h"
#include "config/DecimalNumber.h"
#include "flashkit/CloseBlocks.h"
#include "flashkit/CorrectionUnits.h"
#include "flashkit/RangeList.h"
#include "flashkit/UnchangedSectors.h"
#include "image/BlockView.h"
#include "tolvaric/PropertyNames.h"

namespace flashkit {
namespace {

// The banks in configuration order, each with its work to fill in.
std::vector<BankWork> Banks(const DeviceDescription& device) {
    std::vector<BankWork> banks;
    for (const FlashBank& bank : device.vBanks) {
        banks.push_back({bank.sNumber, {}, 0, 0, 0, {}});
    }
    return banks;
}

// The reference points into `banks`, and a later call may append an entry and so invalidate it:
// use it before calling again. A bank not listed yet, "?" included, gets its own entry at the end.
BankWork& WorkOf(std::vector<BankWork>& banks, const std::string& bank) {
    const auto found =
        std::find_if(banks.begin(), banks.end(), [&](const BankWork& work) { return work.sBank == bank; });
    if (found != banks.end()) {
        return *found;
    }
    banks.push_back({bank, {}, 0, 0, 0, {}});
    return banks.back();
}

// The bank whose sector, OTP area or range holds `address`; "?" for none.
std::string BankAt(const DeviceDescription& device, uint32_t address) {
    // Sectors are searched before the bank ranges, so the ranges decide only for addresses outside
    // every sector, such as those in an OTP area.
    for (const FlashSector& sector : device.vSectors) {
        if (InArea(address, sector.uiStartAddress, sector.uiLength) ||
            InArea(address, sector.uiCorrectionStartAddress, sector.uiCorrectionLength)) {
            return sector.sBank;
        }
    }
    for (const FlashBank& bank : device.vBanks) {
        if (InRange(address, bank.uiStartAddress, bank.uiEndAddress) ||
            InRange(address, bank.uiCorrectionStartAddress, bank.uiCorrectionEndAddress)) {
            return bank.sNumber;
        }
    }
    return "?";
}

bool Erasable(const FlashSector& sector) {
    return sector.sNumber != "-1" && sector.sType == "Flash";
}

// Whether the erase takes `sector`: in range mode a sector whose first or last address a range holds, else
// a selected one.
bool ErasedByOperation(const FlashSector& sector, const PropertyMap& properties,
                       const std::vector<AddressRange>& ranges) {
    // Only the two ends of the sector are tested. For a sector 0x8000-0xFFFF, the range
    // 0x9000-0xFFFF takes it whole, while 0x9000-0x9FFF does not take it.
    if (properties.at(tolvaric::kFlashRangeToggle) == "1") {
        return RangesHold(ranges, sector.uiStartAddress) ||
               RangesHold(ranges, LastAddressOf(sector.uiStartAddress, sector.uiLength));
    }
    // A sector without a property counts as not selected.
    const auto selected = properties.find(
        SectorPropertyName({ParseUnsignedDecimal(sector.sBank), ParseUnsignedDecimal(sector.sNumber)}));
    return selected != properties.end() && selected->second == "1";
}

std::vector<AddressRange> Ranges(const PropertyMap& properties) {
    return properties.at(tolvaric::kFlashRangeToggle) == "1"
               ? ReadRangeList(properties.at(tolvaric::kFlashRangeAddr), tolvaric::kFlashRangeAddr)
               : std::vector<AddressRange>();
}

void AddErased(std::vector<BankWork>& banks, const FlashSector& sector) {
    BankWork& work = WorkOf(banks, sector.sBank);
    work.vErasedSectors.push_back(sector.sNumber);
    work.ullErasedBytes += sector.uiLength;
}

}  // namespace

std::vector<FlashSector> LoadErasedSectors(const LoadPlan& plan, const PropertyMap& properties,
                                           const DeviceDescription& device) {
    std::vector<FlashSector> erased;
    if (properties.at(tolvaric::kFlashProgramVerifyOnly) == "1") {
        return erased;
    }
    // When the load erases what it touches, the plan's own units decide; otherwise the user's
    // ranges or selection do, even for sectors the load never writes.
    const bool necessary = ErasesTouchedSectors(properties);
    const std::vector<LoadUnit> touched = TouchedUnits(plan, device);
    const std::vector<AddressRange> ranges = Ranges(properties);
    for (const FlashSector& sector : device.vSectors) {
        // A unit touched only in its correction area counts too, since both areas are erased
        // together. OTP units are passed over because they are never erased.
        const bool touches = std::any_of(touched.begin(), touched.end(), [&](const LoadUnit& unit) {
            return unit.uiStart == sector.uiStartAddress && !unit.bOtp;
        });
        if (Erasable(sector) && (necessary ? touches : ErasedByOperation(sector, properties, ranges))) {
            erased.push_back(sector);
        }
    }
    return erased;
}

bool SectorsHold(const std::vector<FlashSector>& sectors, uint32_t address) {
    // Only data areas are searched here, not correction areas.
    return std::any_of(sectors.begin(), sectors.end(), [&](const FlashSector& sector) {
        return InArea(address, sector.uiStartAddress, sector.uiLength);
    });
}

std::vector<BankWork> PlanLoad(const LoadPlan& plan, const PropertyMap& properties,
                               const DeviceDescription& device, uint32_t blockSize, uint32_t joinGap) {
    std::vector<BankWork> banks = Banks(device);
    const std::vector<FlashSector> erased = LoadErasedSectors(plan, properties, device);
    for (const FlashSector& sector : erased) {
        AddErased(banks, sector);
    }
    const std::vector<image::ImageBlock> pieces =
        image::CutPieces(image::ViewsOf(plan.WrittenRuns()), blockSize);
    // Bytes are counted before blocks are joined or widened, so that filling does not count as
    // written data. Each piece goes to the bank of its first address.
    for (const image::ImageBlock& piece : pieces) {
        WorkOf(banks, BankAt(device, piece.uiAddress)).ullWrittenBytes += piece.vBytes.size();
    }
    // What fills a correction unit does not change how the load cuts it.
    const UnitFill erasedValue = [](uint32_t, uint8_t* bytes, uint32_t count) {
        std::fill(bytes, bytes + count, kErasedValue);
    };
    const std::vector<image::ImageBlock> handed =
        HandedBlocks(pieces, erased, properties, joinGap, erasedValue, blockSize);
    // Blocks are counted as they are handed over. With a join gap of 0x20, pieces 0x000-0x0FF and
    // 0x110-0x1FF in one erased sector make one block if the block size is at least 0x200, yet
    // only 0x1F0 bytes count as written.
    for (const image::ImageBlock& piece : handed) {
        ++WorkOf(banks, BankAt(device, piece.uiAddress)).ullBlocks;
    }
    return banks;
}

std::vector<BankWork> PlanErase(const PropertyMap& properties, const DeviceDescription& device) {
    std::vector<BankWork> banks = Banks(device);
    const std::vector<AddressRange> ranges = Ranges(properties);
    for (const FlashSector& sector : device.vSectors) {
        // The touched-sector rule of a load has no part here: the ranges or the selection alone
        // decide.
        if (Erasable(sector) && ErasedByOperation(sector, properties, ranges)) {
            AddErased(banks, sector);
        }
    }
    return banks;
}

std::vector<BankWork> PlanBlankCheck(const PropertyMap& properties, const DeviceDescription& device) {
    std::vector<BankWork> banks = Banks(device);
    if (properties.at(tolvaric::kFlashRangeToggle) == "1") {
        for (const AddressRange& range : Ranges(properties)) {
            // A range is listed whole under the bank of its low address, even where it reaches
            // into another bank.
            WorkOf(banks, BankAt(device, range.uiLow)).vChecked.push_back(range);
        }
        return banks;
    }
    // Without ranges each bank is checked over its whole data range; its correction range is not
    // listed.
    for (const FlashBank& bank : device.vBanks) {
        WorkOf(banks, bank.sNumber).vChecked.push_back({bank.uiStartAddress, bank.uiEndAddress});
    }
    return banks;
}

}  // namespace flashkit
