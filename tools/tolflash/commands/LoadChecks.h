// The refusals of a load that can be told before it starts: settings that do not fit the image, the target
// or each other.
#pragma once

#include "LoadSettings.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/Target.h"
#include "image/Image.h"

namespace tolflash {

using flashkit::LoadPlan;
using flashkit::Target;

// An ELF file says which byte order its data has; a chip of the other order would get every word reversed.
// Throws an input error unless `force`.
void CheckByteOrder(const image::Image& image, const Target& target, bool force);

// A load that would write nothing, or verify without comparing, is refused (usage error).
void CheckLoadDoesSomething(const LoadPlan& plan, const LoadMode& mode);

// --keep-unwritten programs back what a load's erase takes away: that needs the erase to take exactly the
// touched sectors, and a load that writes every byte it is given (usage error otherwise).
void CheckKeepUnwritten(const LoadSettings& settings, const LoadMode& mode);

}  // namespace tolflash
