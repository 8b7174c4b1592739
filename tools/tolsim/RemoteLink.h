// The packet layer of one client's connection: remote/'s server end of the link.
#pragma once

#include "remote/ServerLink.h"

namespace tolsim {

using RemoteLink = remote::ServerLink;

}  // namespace tolsim
