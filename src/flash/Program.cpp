// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::Program(const unsigned char*, uint32_t, int32_t, uint16_t, bool) { throw std::logic_error("not implemented yet"); }
