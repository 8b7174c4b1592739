// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::BlankCheck(bool) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::BlankCheckByMemoryRange(uint32_t, uint32_t, uint32_t, uint32_t) { throw std::logic_error("not implemented yet"); }
