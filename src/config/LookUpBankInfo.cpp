// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

FlashBank& FlashTolvaric::LookUpBankInfo(uint32_t) { throw std::logic_error("not implemented yet"); }
