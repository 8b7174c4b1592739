// The texts with which the plug-in's operations fail when the flash itself is found wanting, as opposed to a
// failure of the target, the host or the configuration: a verification that found other contents, a blank
// check that found data, profiles that differ beyond a limit. The plug-in returns only texts, so a host tells
// these failures from the others by these parts of them.
#pragma once

namespace tolvaric {

// The whole text of a failed verification.
constexpr const char* kVerificationFailedText = "Flash verification failed";
// The start of a failed blank check's text, which goes on with the address and the values found.
constexpr const char* kBlankCheckFailedText = "Error during Blank Check @ address ";
// The part of a failed profile comparison's text between the figure's name and its limit.
constexpr const char* kProfileLimitExceededText = " difference exceeds limit of ";

}  // namespace tolvaric
