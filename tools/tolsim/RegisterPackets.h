// The register packets: p (one register), P (write one), g (all), G (write all), in the layout of
// CoreRegisters.h.
#pragma once

#include <string>
#include <string_view>

#include "sim/SimulatedDevice.h"

namespace tolsim {

// `packet` starts with 'p', 'P', 'g' or 'G'; the reply.
std::string AnswerRegisterPacket(sim::SimulatedDevice& device, std::string_view packet);

}  // namespace tolsim
