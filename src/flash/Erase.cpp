// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::Erase(bool) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::SectorErase(uint32_t, uint32_t) { throw std::logic_error("not implemented yet"); }
bool FlashTolvaric::IsRangeOptionEnabled() { throw std::logic_error("not implemented yet"); }
bool FlashTolvaric::SectorWithinGivenRanges(uint32_t, uint32_t) { throw std::logic_error("not implemented yet"); }
