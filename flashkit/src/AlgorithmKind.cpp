/*
 * Tells what an algorithm file is for by looking its name up in a fixed table of the plug-in's
 * algorithm names.
 */
#include "flashkit/AlgorithmKind.h"

#include <utility>

#include "tolvaric/AlgorithmFiles.h"

namespace flashkit {

std::optional<AlgorithmKind> AlgorithmKindOf(const std::string& file) {
    static const std::pair<const char*, AlgorithmKind> kinds[] = {
        {tolvaric::kInitCodeAlgorithm, AlgorithmKind::kInitCode},
        {tolvaric::kPllAlgorithm, AlgorithmKind::kPll},
        {tolvaric::kEraseAlgorithm, AlgorithmKind::kErase},
        {tolvaric::kBlankCheckAlgorithm, AlgorithmKind::kBlankCheck},
        {tolvaric::kProgramAlgorithm, AlgorithmKind::kProgram},
        {tolvaric::kOtpProgramAlgorithm, AlgorithmKind::kOtpProgram},
        {tolvaric::kVerifyAlgorithm, AlgorithmKind::kVerify},
        {tolvaric::kFastVerifyAlgorithm, AlgorithmKind::kFastVerify},
        {tolvaric::kStartDeviceAlgorithm, AlgorithmKind::kStartDevice},
        {tolvaric::kProfileAlgorithm, AlgorithmKind::kProfile},
    };
    // The whole name must match, letter case included, and the first match ends the search. An
    // unknown name is no error here: the caller gets nullopt and has to handle it.
    for (const auto& [name, kind] : kinds) {
        if (file == name) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace flashkit
