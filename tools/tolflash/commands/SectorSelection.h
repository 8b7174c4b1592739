// An erase or a profile run that selects no sector would do nothing and say it succeeded: refused first.
#pragma once

#include <string>

#include "Preparation.h"

namespace tolflash {

// Throws a usage error when the properties select no erasable sector (erase in range mode: when the ranges
// hold neither end of any flash sector).
void CheckSectorsSelected(const std::string& command, const Preparation& preparation);

}  // namespace tolflash
