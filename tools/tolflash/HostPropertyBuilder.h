// The host properties that tolflash hands the plug-in, from its settings. The values come, each one
// overriding the one before: built-in defaults, the options file (its named keys, then its [properties]),
// the command line's named settings, --set.
#pragma once

#include <string>

#include "Settings.h"
#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"

namespace tolflash {

// `command` chooses the defaults: a program load erases the sectors it touches; erase and profile work on the
// selected sectors, all erasable ones of `device` unless --sectors or --range says otherwise; blank-check
// checks every bank, or the sectors or ranges given. Throws a usage error for an unknown property name, a
// value the plug-in would read otherwise than meant, or a sector the device does not have.
flashkit::PropertyMap BuildHostProperties(const std::string& command, const SettingLayers& layers,
                                          const flashkit::DeviceDescription& device);

}  // namespace tolflash
