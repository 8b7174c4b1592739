// Test programs initialise the XML library once per process, as a debugger host does before it loads the
// plug-in.
#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    xercesc::XMLPlatformUtils::Initialize();
    const int result = RUN_ALL_TESTS();
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}
