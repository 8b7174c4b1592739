// The packet arguments of two hex numbers, as remote/ reads them for every server end.
#pragma once

#include "remote/HexPair.h"

namespace tolsim {

using remote::HexPair;
using remote::ParseHexPair;

}  // namespace tolsim
