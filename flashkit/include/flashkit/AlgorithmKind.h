// What an algorithm program that the plug-in has the host load does, told once from its file name
// (AlgorithmFiles.h), so that the tools count the target's work by kind and never by a file's name.
#pragma once

#include <optional>
#include <string>

namespace flashkit {

enum class AlgorithmKind {
    kInitCode,
    kPll,
    kErase,
    kBlankCheck,
    kProgram,
    kOtpProgram,
    kVerify,      // byte by byte
    kFastVerify,  // by signature
    kStartDevice,
    kProfile,
};

// The kind of the program in `file` (the name the plug-in hands LoadProgram); none for a file the plug-in
// does not name.
std::optional<AlgorithmKind> AlgorithmKindOf(const std::string& file);

}  // namespace flashkit
