// The built plug-in, loaded as a debugger host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedHost.h"
#include "tolvaric/IFlashDevice2.h"

namespace {

// Gives an empty text when the variable is not set, which a test can assert on before it uses the
// path.
std::string PluginPath() {
    const char* path = std::getenv("TOLVARIC_PLUGIN");
    return path != nullptr ? path : "";
}

// Names of the symbols that the shared object defines in its dynamic symbol table.
std::vector<std::string> ExportedSymbols(const std::string& library) {
    std::vector<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    // If the pipe cannot be opened, the pointer is null, the loop ends at once and pclose is not
    // called. The list is then empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[1024];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        const std::string entry(line);
        // In this output format the symbol's name comes first and ends at the first space.
        names.push_back(entry.substr(0, entry.find(' ')));
    }
    return names;
}

TEST(PluginLibraryTest, ExportsOnlyTheFactory) {
    ASSERT_FALSE(PluginPath().empty());
    // The plain name also shows that the factory has C linkage; a mangled name would not match.
    EXPECT_EQ(ExportedSymbols(PluginPath()), std::vector<std::string>{"CreateFlashDevice2"});
}

TEST(PluginLibraryTest, FactoryCreatesAWorkingDevice) {
    // RTLD_NOW resolves the functions that the library needs while it loads, so a missing one
    // fails here and not in a later call.
    std::unique_ptr<void, int (*)(void*)> library(dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL),
                                                  dlclose);
    ASSERT_NE(library, nullptr) << dlerror();
    using Factory = decltype(&CreateFlashDevice2);
    auto create = reinterpret_cast<Factory>(dlsym(library.get(), "CreateFlashDevice2"));
    ASSERT_NE(create, nullptr);

    test_support::ScriptedHost host;
    IFlashDevice2* device = nullptr;
    ASSERT_EQ(create("", "XR4ISA", "reserved", &host, &device), nullptr);
    ASSERT_NE(device, nullptr);
    bool available = true;
    const char* operations = nullptr;
    EXPECT_EQ(device->FlashAvailable(&available, &operations), nullptr);
    EXPECT_FALSE(available);
    EXPECT_STREQ(operations, "Erase | BlankCheck | Profile | ProfileAndCompare");
    EXPECT_STREQ(device->PerformOperation("erase"), "Flash Programmer: Unsupported Operation Code.");
    // Has to happen before the library handle goes out of scope, because the device's code lives
    // in that library.
    device->Release();
}

}  // namespace
