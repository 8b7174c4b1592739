// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::CompareProfiles(const std::vector<ProfileRecord>&, const std::vector<ProfileRecord>&) { throw std::logic_error("not implemented yet"); }
