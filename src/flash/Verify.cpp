// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::Verify(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t, bool) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::FVerify(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t, bool) { throw std::logic_error("not implemented yet"); }
