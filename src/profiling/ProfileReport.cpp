// PLACEHOLDER: replaced by the real implementation.
#include <stdexcept>

#include "boundary/FlashTolvaric.h"

std::vector<ProfileRecord> FlashTolvaric::ReadProfileResults(const std::vector<SectorSelection>&) { throw std::logic_error("not implemented yet"); }
void FlashTolvaric::WriteProfileReport(bool, const std::vector<ProfileRecord>&, std::vector<SectorSelection>, bool) { throw std::logic_error("not implemented yet"); }
std::string FlashTolvaric::FormatProfileReport(const std::vector<ProfileRecord>&, const std::vector<SectorSelection>&, bool) { throw std::logic_error("not implemented yet"); }
std::string FlashTolvaric::FormatProfileHeader() { throw std::logic_error("not implemented yet"); }
