// A load that cannot find one of its flash algorithms fails at the first run of it, which may come after
// sectors were erased. The files a load will run follow from its settings, so they are checked before the
// load starts.
#pragma once

#include <string>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/HostProperties.h"
#include "flashkit/LoadPlan.h"

namespace flashkit {

// The algorithm files a program (or verify-only) load of `plan` runs: the PLL set-up of every initialization,
// the erase, blank check and programming of flash and OTP data it writes, the verification its setting
// names, and the signature comparison when `comparesFirst` (unchanged sectors are compared before the load).
std::vector<std::string> AlgorithmFilesOfLoad(const LoadPlan& plan, const PropertyMap& properties,
                                              const DeviceDescription& device, bool comparesFirst);

// Throws an input error naming the first of `files` that the device's algorithm library in the tree at
// `treeDirectory` (ending in a separator) does not hold as a readable file.
void CheckAlgorithmFiles(const std::string& treeDirectory, const DeviceDescription& device,
                         const std::vector<std::string>& files);

}  // namespace flashkit
