// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::InitializeDevice() { throw std::logic_error("not implemented yet"); }
std::string FlashTolvaric::GetCrystalFrequency(double, double) { throw std::logic_error("not implemented yet"); }
