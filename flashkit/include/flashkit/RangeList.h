// Address ranges as the user writes them: LOW-HIGH items of hexadecimal addresses (0x optional, both ends
// inclusive) separated by commas, the form of the plug-in's range text (FlashRangeAddr).
#pragma once

#include <string>
#include <vector>

#include "flash/AddressRange.h"

namespace flashkit {

// Checks `text` item by item and returns its ranges as the plug-in reads the same text; throws a usage error
// "<what>: ..." for an item that is not LOW-HIGH or that ends before it starts. An empty text holds none.
std::vector<AddressRange> ReadRangeList(const std::string& text, const std::string& what);

// The plug-in's range text for `ranges`: "0x00000000-0x00007FFF,...".
std::string RangeListText(const std::vector<AddressRange>& ranges);

// Whether one of `ranges` holds `address`.
bool RangesHold(const std::vector<AddressRange>& ranges, uint32_t address);

}  // namespace flashkit
