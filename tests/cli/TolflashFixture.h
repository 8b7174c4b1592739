// tolflash driven as a user drives it: the built binary, the built plug-in and the simulated chips. Each test
// works in a fresh directory with its own state file, so no test sees another's flash.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PatternImage.h"
#include "TempDirectory.h"
#include "ToolRunner.h"

namespace cli_test {

const std::string kExamples = TOLVARIC_EXAMPLE_IMAGES;

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using test_support::Block;
using test_support::IntelHex;
using test_support::PatternByte;

// Expects the blocks that a traced run handed to the plug-in to program (its WriteData calls, verify-only
// ones left out), read from the plug-in's trace (--trace FILE), to be `expected`, in order.
void ExpectProgrammedBlocks(const std::string& tracePath, const std::vector<Block>& expected);

class ToolFixture : public ::testing::Test {
  protected:
    // Runs tolflash in the test's directory with its state file.
    ToolRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--state", State()});
        return RunTolflash(arguments, m_directory.Path());
    }
    std::string State() const { return m_directory.Path() + "chip.state"; }
    std::string Path(const std::string& name) const { return m_directory.Path() + name; }
    // `length` bytes of the chip's memory from `address`, read by a run of its own.
    std::string ReadBack(uint32_t address, uint32_t length, const std::string& chip = "tv5701-r4be") {
        const ToolRun read =
            Run({"read", "--chip", chip, std::to_string(address), std::to_string(length), Path("back.bin")});
        EXPECT_EQ(read.exitCode, 0) << read.sErr;
        return ReadWholeFile(Path("back.bin"));
    }
    // Expects every correction byte of bank 0's `length` data bytes from `address` (whole 8-byte units) to
    // be the chip's code of its unit's data, as automatic ECC programs it (erased units have the erased
    // code).
    void ExpectCorrectionOfData(uint32_t address, uint32_t length, const std::string& chip = "tv5701-r4be");
    // A copy of the built tree at `relative` below the test's directory; returns its path.
    std::string CopyTree(const std::string& relative) const;
    // Replaces the first `from` in the tree's configs/`file` by `to`.
    void Replace(const std::string& tree, const std::string& file, const std::string& from,
                 const std::string& to) const;
    // Keeps only the first `length` bytes of the tree's configs/`file`; returns the file's path.
    std::string CutShort(const std::string& tree, const std::string& file, size_t length) const;

    test_support::TempDirectory m_directory;
};

}  // namespace cli_test
