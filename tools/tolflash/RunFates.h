// What a run did to each sector and OTP area, for the layout picture: erased, programmed (with other data of
// the sector kept), left out as unchanged, or untouched.
#pragma once

#include <cstdint>

#include "LayoutSvg.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "flashkit/ProgramLoad.h"

namespace tolflash {

using flashkit::DeviceDescription;
using flashkit::LoadOutcome;
using flashkit::PropertyMap;

SectorFates FatesOfLoad(const LoadOutcome& outcome, const PropertyMap& properties,
                        const DeviceDescription& device, uint32_t blockSize, bool verifyOnly);
SectorFates FatesOfErase(const PropertyMap& properties, const DeviceDescription& device);

}  // namespace tolflash
