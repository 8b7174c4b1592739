// The driver as tolflash builds it, over the model device and a scripted host whose memory reads erased
// where nothing was written; the flash's content set up by blocks.
#pragma once

#include <sstream>

#include "LoadingFixture.h"
#include "ModelDevice.h"
#include "ScriptedHost.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/ObservingHost.h"
#include "flashkit/ProgressConsole.h"

namespace loading {

struct DriverRig {
    DriverRig() { host.SetFillByte(flashkit::kErasedValue); }
    DriverRig(const DriverRig&) = delete;
    DriverRig& operator=(const DriverRig&) = delete;

    void SetProperties(const PropertyMap& properties) {
        for (const auto& property : properties) {
            host.SetOption(property.first, property.second);
        }
    }
    void Hold(const std::vector<image::ImageBlock>& blocks) {
        for (const image::ImageBlock& block : blocks) {
            host.WriteBytes(block.uiAddress, block.vBytes);
        }
    }

    const DeviceDescription device = SmallDevice();
    test_support::ScriptedHost host;
    std::ostringstream out;
    flashkit::ProgressConsole console{flashkit::ConsoleMode::kQuiet, out, out};
    flashkit::ObservingHost observing{host, console};
    ModelDevice model{host};
    flashkit::FlashDriver driver{model, observing, console};
};

}  // namespace loading
