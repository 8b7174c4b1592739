// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

bool FlashTolvaric::LookUpPLLValues(std::string, std::string, std::string, uint32_t&, uint32_t&) { throw std::logic_error("not implemented yet"); }
