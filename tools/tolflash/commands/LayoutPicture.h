// --layout-svg FILE: the flash map with what the run did to each sector.
#pragma once

#include <optional>
#include <string>

#include "LayoutSvg.h"
#include "Session.h"
#include "flashkit/DeviceDescription.h"

namespace tolflash {

// Writes the picture to `file` when one is given; `command` names the run in the caption.
void WriteLayout(const std::optional<std::string>& file, Session& session, const DeviceDescription& device,
                 const SectorFates& fates, const std::string& command);

}  // namespace tolflash
