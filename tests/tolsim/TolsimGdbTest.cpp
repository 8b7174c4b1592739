// GDB itself against tolsim: gdb-multiarch connects, reads the identification word and the registers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "TolsimFixture.h"

namespace tolsim_test {
namespace {

constexpr const char* kGdb = "/usr/bin/gdb-multiarch";

class TolsimGdbTest : public TolsimFixture {
  protected:
    // gdb-multiarch in batch mode with `commands`, against tolsim on `port`; what it printed.
    std::string RunGdb(uint16_t port, const std::vector<std::string>& before) {
        std::string command = std::string(kGdb) + " -batch -nx -ex 'set architecture arm'";
        for (const std::string& extra : before) {
            command += " -ex '" + extra + "'";
        }
        command += " -ex 'target remote 127.0.0.1:" + std::to_string(port) +
                   "' -ex 'x/4x 0xFFFFFFF0' -ex 'info registers' >" + m_directory.Path() +
                   "gdb.txt 2>&1 </dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(m_directory.Path() + "gdb.txt");
    }

    static std::string ReadFile(const std::string& path) {
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
                text.append(buffer, got);
            }
            std::fclose(file);
        }
        return text;
    }
};

TEST_F(TolsimGdbTest, GdbReadsTheIdentificationWordAndTheRegisters) {
    if (access(kGdb, X_OK) != 0) {
        GTEST_SKIP() << kGdb << " is not installed (Debian package gdb-multiarch)";
    }
    struct Case {
        const char* pChip;
        std::vector<std::string>
            before;  // GDB knows the byte order from a program's ELF; without one, say it
    };
    const Case cases[] = {{"tv5702-r4le", {}}, {"tv5701-r4be", {"set endian big"}}};
    for (const Case& run : cases) {
        SCOPED_TRACE(run.pChip);
        TolsimProcess server(
            {"--chip", run.pChip, "--state", State(), "--fresh", "--gdb", "127.0.0.1:0", "--once"});
        const uint16_t port = server.Port();
        ASSERT_NE(port, 0);
        const std::string shown = RunGdb(port, run.before);
        EXPECT_TRUE(Contains(shown, "0xfffffff0:\t0x802aad05")) << shown;
        for (const char* reg : {"r0 ", "r12 ", "sp ", "lr ", "pc ", "cpsr "}) {
            EXPECT_TRUE(Contains(shown, std::string("\n") + reg)) << reg << " in\n" << shown;
        }
        // GDB quits by detaching: the server had its one client and ends.
        const ProcessEnd end = server.Finish();
        EXPECT_EQ(end.exitCode, 0) << end.sErr;
        EXPECT_TRUE(Contains(end.sOut, "client detached")) << end.sOut;
    }
}

}  // namespace
}  // namespace tolsim_test
