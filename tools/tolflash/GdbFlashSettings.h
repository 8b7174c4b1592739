// What the flash server of gdb-proxy works with, from tolflash's settings: the tree (--tree), the plug-in
// (--plugin) and the host properties of the options, as a program load sets them.
#pragma once

#include "Settings.h"
#include "flashkit/GdbFlashServer.h"

namespace tolflash {

// Throws an input error for a configuration tree that cannot be used.
flashkit::FlashServerSettings FlashServerSettingsOf(const SettingLayers& layers);

}  // namespace tolflash
