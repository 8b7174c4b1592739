// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

uint32_t FlashTolvaric::CalculatePSA(const unsigned char*, int32_t) const { throw std::logic_error("not implemented yet"); }
