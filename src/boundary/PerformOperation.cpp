// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

void FlashTolvaric::PerformOperation(const std::string&) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::CheckProfilingOptions() { throw std::logic_error("not implemented yet"); }
