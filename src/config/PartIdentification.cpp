// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

std::string FlashTolvaric::CoreTypeLookup(std::string, bool) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::ParsePartInformation() { throw std::logic_error("not implemented yet"); }
