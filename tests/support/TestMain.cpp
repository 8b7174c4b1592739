// Test programs initialise the XML library once per process, as a debugger host does before it loads the
// plug-in, and pass LeakSanitizer's suppressions of third-party leaks on to the tools they run.
#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>

int main(int argc, char** argv) {
    // The tools a test runs leave third-party leaks out of LeakSanitizer's report, unless told otherwise.
    setenv("LSAN_OPTIONS", "suppressions=" TOLVARIC_LSAN_SUPPRESSIONS, 0);
    ::testing::InitGoogleTest(&argc, argv);
    xercesc::XMLPlatformUtils::Initialize();
    const int result = RUN_ALL_TESTS();
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}
