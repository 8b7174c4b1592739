// The user's address ranges as the FlashRangeAddr text gives them. Hosts that show or count what a range load
// writes read the text with the same function as the plug-in.
#pragma once

#include <string>
#include <vector>

#include "flash/AddressRange.h"

// Splits `text` at every ',' and '-' into tokens (consecutive separators give no empty token) that pair up
// into ranges: the first of a pair is the low address, the second the high address, and the pair is appended.
// Each token is read as the C "%x" conversion reads it (ReadRangeToken). Low and high start at 0 and are
// not reset between pairs, so a token without a number keeps the value its place had before; a last token
// without a partner adds nothing.
std::vector<AddressRange> ParseRangeText(const std::string& text);

// Range mode works only on complete ranges: without one a write, an erase or a blank check would do nothing
// and still report success. Raises when `ranges` is empty.
void RequireCompleteRange(const std::vector<AddressRange>& ranges);
