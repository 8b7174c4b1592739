// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::WriteDataToFlash(const unsigned char*, uint32_t, uint32_t, uint16_t) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::WriteDataToFlashInternal(const unsigned char*, uint32_t, uint32_t, uint16_t, bool, bool) { throw std::logic_error("not implemented yet"); }
