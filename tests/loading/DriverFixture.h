// The driver as tolflash builds it, over the model device and a scripted host whose memory reads erased
// where nothing was written; the flash's content set up by blocks.
#pragma once

#include <sstream>

#include "Console.h"
#include "FlashDriver.h"
#include "LoadingFixture.h"
#include "ModelDevice.h"
#include "ObservingHost.h"
#include "ScriptedHost.h"

namespace loading {

struct DriverRig {
    DriverRig() { host.SetFillByte(tolflash::kErasedValue); }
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
    tolflash::Console console{tolflash::ConsoleMode::kQuiet, out, out};
    tolflash::ObservingHost observing{host, console};
    ModelDevice model{host};
    tolflash::FlashDriver driver{model, observing, console};
};

}  // namespace loading
