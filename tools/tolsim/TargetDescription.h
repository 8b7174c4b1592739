// The target description that a client reads with qXfer:features:read:target.xml: an ARM core with the
// registers of CoreRegisters.h, the same for every chip.
#pragma once

#include <string>
#include <string_view>

namespace tolsim {

std::string TargetDescriptionXml();

// The reply to "qXfer:features:read:<annex>:<offset>,<length>" (`arguments` is what follows "read:"): 'm'
// and a part of the document, 'l' and its last part (or nothing past its end); E00 for another annex or a
// request that is not well formed.
std::string AnswerFeaturesRead(std::string_view arguments);

}  // namespace tolsim
