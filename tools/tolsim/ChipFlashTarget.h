// The served chip as the target of one flash request from GDB (tolsim --flash-map): the project's debugger
// host over the chip, as tolflash drives a simulated chip, run between two of the client's requests.
#pragma once

#include <memory>
#include <string>

#include "flashkit/GdbFlashServer.h"
#include "sim/SimulatedDevice.h"

namespace tolsim {

std::unique_ptr<flashkit::FlashTarget> OpenChipFlashTarget(sim::SimulatedDevice& device,
                                                           const std::string& installDirectory);

}  // namespace tolsim
