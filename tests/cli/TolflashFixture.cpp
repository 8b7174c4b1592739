/*
 * Checks and file edits that the tolflash tests share. The block check compares text parsed from a
 * trace with an expected list, and the correction check reads the chip through the tool and
 * recomputes each code with the simulator's own function. The tree helpers copy the built tree
 * into the test's directory, then damage files under the copy's configs, so CopyTree comes first
 * and its result is passed to the others.
 */
#include "TolflashFixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "sim/FlashController.h"
#include "sim/SimHost.h"

namespace cli_test {

// The assertions inside end this function only; the calling test goes on after a failure.
void ExpectProgrammedBlocks(const std::string& tracePath, const std::vector<Block>& expected) {
    const std::string trace = ReadWholeFile(tracePath);
    const std::string call = "[2] FlashTolvaric::WriteDataToFlashInternal(";
    std::vector<Block> blocks;
    for (size_t at = trace.find(call); at != std::string::npos; at = trace.find(call, at + 1)) {
        unsigned address = 0;
        unsigned length = 0;
        unsigned page = 0;
        unsigned verifyOnly = 0;
        // The first argument is skipped: parsing starts behind the first comma after the call's
        // name, at the address.
        const size_t arguments = trace.find(',', at) + 1;
        if (std::sscanf(trace.c_str() + arguments, "0x%x,0x%x,%u,%u", &address, &length, &page,
                        &verifyOnly) == 4 &&
            verifyOnly == 0) {
            blocks.push_back({address, length});
        }
    }
    // The counts must agree before the loop, which indexes both lists with one counter.
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].uiAddress, expected[i].uiAddress) << "block " << i;
        EXPECT_EQ(blocks[i].uiLength, expected[i].uiLength) << "block " << i;
    }
}

void ToolFixture::ExpectCorrectionOfData(uint32_t address, uint32_t length, const std::string& chip) {
    // Bank 0's correction bytes start at 0x00400000, one for each 8 data bytes from address 0.
    const std::string data = ReadBack(address, length, chip);
    // For address 0x100 and length 0x40 this reads 8 bytes from 0x00400020.
    const std::string correction = ReadBack(0x00400000 + address / 8, length / 8, chip);
    ASSERT_EQ(correction.size() * 8, data.size());
    for (size_t unit = 0; unit < correction.size(); ++unit) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data() + unit * 8);
        const uint8_t code = sim::FlashController::CorrectionCode(bytes);
        // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
        if (static_cast<uint8_t>(correction[unit]) != code) {
            ADD_FAILURE() << "the correction byte of the unit at 0x" << std::hex << address + unit * 8
                          << " is 0x" << +static_cast<uint8_t>(correction[unit]) << ", its data's code 0x"
                          << +code;
            // One wrong unit is reported, not a failure for each that follows.
            return;
        }
    }
}

std::string ToolFixture::CopyTree(const std::string& relative) const {
    namespace fs = boost::filesystem;
    const fs::path target = fs::path(m_directory.Path()) / relative;
    fs::create_directories(target.parent_path());
    fs::copy(sim::BuiltTreeDirectory(), target, fs::copy_options::recursive);
    return target.string();
}

void ToolFixture::Replace(const std::string& tree, const std::string& file, const std::string& from,
                          const std::string& to) const {
    const std::string path = tree + "/configs/" + file;
    std::string text = ReadWholeFile(path);
    const size_t at = text.find(from);
    // Stops before the write below, so a text that is not found leaves the file as it was.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    // The temporary stream closes at the end of the statement, so a tool run afterwards sees the
    // whole text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ToolFixture::CutShort(const std::string& tree, const std::string& file, size_t length) const {
    const std::string path = tree + "/configs/" + file;
    const std::string text = ReadWholeFile(path);
    // A length beyond the file's size keeps all of it, and 0 leaves it empty.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, length);
    return path;
}

}  // namespace cli_test
