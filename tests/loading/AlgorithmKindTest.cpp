// Every algorithm program the plug-in has a host load, by the file name the tree ships it under, is told by
// its kind; any other file is of none.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "flashkit/AlgorithmKind.h"

namespace loading {
namespace {

using flashkit::AlgorithmKind;
using flashkit::AlgorithmKindOf;

TEST(AlgorithmKindTest, EachProgramOfThePluginHasItsKindAndNoOtherFileHasOne) {
    const std::pair<const char*, std::optional<AlgorithmKind>> cases[] = {
        {"InitRuncode.alg", AlgorithmKind::kInitCode},
        {"wr_pll.alg", AlgorithmKind::kPll},
        {"erasew.alg", AlgorithmKind::kErase},
        {"blankw.alg", AlgorithmKind::kBlankCheck},
        {"progw.alg", AlgorithmKind::kProgram},
        {"otpprogw.alg", AlgorithmKind::kOtpProgram},
        {"verifyw.alg", AlgorithmKind::kVerify},
        {"fverifyw.alg", AlgorithmKind::kFastVerify},
        {"StartDevice.alg", AlgorithmKind::kStartDevice},
        {"ProfDevice.alg", AlgorithmKind::kProfile},
        {"other.alg", std::nullopt},
        {"ERASEW.ALG", std::nullopt},
        {"libraries/A/erasew.alg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [file, kind] : cases) {
        EXPECT_EQ(AlgorithmKindOf(file), kind) << file;
    }
}

}  // namespace
}  // namespace loading
