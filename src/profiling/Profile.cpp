// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

std::vector<ProfileRecord> FlashTolvaric::Profile(bool) { throw std::logic_error("not implemented yet"); }
std::vector<SectorSelection> FlashTolvaric::BuildSectorSelection() { throw std::logic_error("not implemented yet"); }
