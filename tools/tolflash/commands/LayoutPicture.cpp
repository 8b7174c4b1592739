/*
 * Turns a device description and sector fates into an SVG file, captioned for example "tolflash
 * erase: " and the target's name; without a file nothing is drawn.
 */
#include "LayoutPicture.h"

#include "SvgPicture.h"

namespace tolflash {

void WriteLayout(const std::optional<std::string>& file, Session& session, const DeviceDescription& device,
                 const SectorFates& fates, const std::string& command) {
    if (file) {
        WriteSvgFile(*file,
                     LayoutSvg(device, fates, "tolflash " + command + ": " + session.GetTarget().Name()));
    }
}

}  // namespace tolflash
