// What one command works with once the session is open: the device's description and the properties it
// hands the plug-in.
#pragma once

#include <string>

#include "Session.h"
#include "Settings.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/HostProperties.h"

namespace tolflash {

struct Preparation {
    DeviceDescription description;
    PropertyMap properties;
};

// The target's description and the host properties of `command` built from the settings for it.
Preparation Describe(Session& session, const std::string& command, const SettingLayers& layers);

// Gives the plug-in the properties and connects it.
FlashDriver& Connect(Session& session, const Preparation& preparation);

}  // namespace tolflash
