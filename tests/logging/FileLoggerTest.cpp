/*
 * Names a file that already holds one line in the trace variable, logs two messages through the
 * shared logger and compares the file's whole text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TempDirectory.h"
#include "qx_logger/Logging.h"

namespace {

// The environment is read once per process, on first use: this program holds no other test.
TEST(FileLoggerTest, TraceVariableAppendsEveryFormattedLineToTheFile) {
    test_support::TempDirectory directory;
    const std::string path = directory.Path() + "trace.log";
    std::ofstream(path) << "earlier line\n";
    // This has to come before the first use of LoggerFactory below, or the logger would start
    // without the path.
    ASSERT_EQ(setenv("TOLVARIC_TRACE", path.c_str(), 1), 0);

    ASSERT_TRUE(Logging::LoggerFactory::IsCurrentInstanceEnabled());
    Logging::LoggerFactory::Instance().Log(0, 11, 3, 1, "Device ID: 0x%08X", 0x15u);
    Logging::LoggerFactory::Instance().Log(0, 11, 3, 3, "FlashTolvaric::FlashAvailable() = %u", 1u);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "earlier line\n[1] Device ID: 0x00000015\n[3] FlashTolvaric::FlashAvailable() = 1\n");
}

}  // namespace
