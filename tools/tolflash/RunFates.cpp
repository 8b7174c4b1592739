#include "RunFates.h"

#include <algorithm>

#include "flashkit/DryRun.h"

namespace tolflash {

using flashkit::BankWork;
using flashkit::LoadPlan;
using flashkit::LoadUnit;
using flashkit::PlanErase;
using flashkit::PlanLoad;

namespace {

void MarkErased(const std::vector<BankWork>& banks, SectorFates& fates) {
    for (const BankWork& work : banks) {
        for (const std::string& sector : work.vErasedSectors) {
            fates[{work.sBank, sector}] = SectorFate::kErased;
        }
    }
}

// Gives `fate` to every sector that holds a byte of `blocks`, and to every OTP area that does the fate of
// programmed OTP.
void MarkHolding(const std::vector<image::ImageBlock>& blocks, const DeviceDescription& device,
                 SectorFate fate, SectorFates& fates) {
    for (const FlashSector& sector : device.vSectors) {
        const bool holds = std::any_of(blocks.begin(), blocks.end(), [&](const image::ImageBlock& block) {
            return block.uiAddress < uint64_t{sector.uiStartAddress} + sector.uiLength &&
                   sector.uiStartAddress < block.End();
        });
        if (holds) {
            fates[{sector.sBank, sector.sNumber}] =
                sector.sNumber == "-1" ? SectorFate::kOtpProgrammed : fate;
        }
    }
}

}  // namespace

SectorFates FatesOfLoad(const LoadOutcome& outcome, const PropertyMap& properties,
                        const DeviceDescription& device, uint32_t blockSize, bool verifyOnly) {
    SectorFates fates;
    if (verifyOnly) {
        return fates;
    }
    const LoadPlan loaded(outcome.vLoaded, properties, device);
    MarkErased(PlanLoad(loaded, properties, device, blockSize, 0), fates);
    MarkHolding(outcome.vLoaded, device, SectorFate::kProgrammed, fates);
    MarkHolding(outcome.vKept, device, SectorFate::kKept, fates);
    for (const LoadUnit& unit : outcome.vUnchanged) {
        for (const FlashSector& sector : device.vSectors) {
            if (sector.uiStartAddress == unit.uiStart) {
                fates[{sector.sBank, sector.sNumber}] = SectorFate::kUnchanged;
            }
        }
    }
    return fates;
}

SectorFates FatesOfErase(const PropertyMap& properties, const DeviceDescription& device) {
    SectorFates fates;
    MarkErased(PlanErase(properties, device), fates);
    return fates;
}

}  // namespace tolflash
