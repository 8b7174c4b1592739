/*
 * Starts the built tools and GDB as child processes and hands back what they wrote, for tests that
 * drive a whole debugging session. A server is started first on a port the system picks; the
 * address is cut out of the line in which it announces itself, and that address goes into GDB's
 * connect command, directly or wrapped in a proxy command line. GDB then runs its commands to the
 * end before the test looks at anything. A server that serves more than one client has to be
 * stopped by signal, as it does not end by itself.
 */
#include "GdbSessionFixture.h"

#include <signal.h>
#include <unistd.h>

namespace cli_test {
namespace {

constexpr const char* kGdb = "/usr/bin/gdb-multiarch";
constexpr const char* kChip = "tv5701-r4be";

}  // namespace

std::string TolsimBinary() {
    const std::string tolflash = TOLFLASH_BINARY;
    // Without a slash rfind gives npos, npos + 1 wraps to 0, and the result is the bare name
    // "tolsim".
    return tolflash.substr(0, tolflash.rfind('/') + 1) + "tolsim";
}

ListeningProcess::ListeningProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& marker)
    : BackgroundProcess(program, arguments) {
    const std::string line = WaitForLine(marker);
    if (!line.empty()) {
        const size_t start = line.find(marker) + marker.size();
        // The address ends at the first comma or space. When neither follows, the count is huge
        // and substr stops at the end of the line.
        m_sAddress = line.substr(start, line.find_first_of(", ", start) - start);
    }
}

test_support::ProcessEnd ListeningProcess::Stop() {
    Signal(SIGTERM);
    return Finish();
}

void GdbSessionFixture::SetUp() {
    if (access(kGdb, X_OK) != 0) {
        // A skip in SetUp keeps the test body from running, so no test gets as far as starting a
        // process.
        GTEST_SKIP() << kGdb << " is not installed (Debian package gdb-multiarch)";
    }
}

std::unique_ptr<ListeningProcess> GdbSessionFixture::StartTolsim(std::vector<std::string> arguments) {
    // Port 0 lets the system choose a free port, so tests running side by side do not collide; the
    // real one is read from the "listening on " line.
    arguments.insert(arguments.end(),
                     {"--chip", kChip, "--state", State(), "--fresh", "--gdb", "127.0.0.1:0", "--quiet"});
    auto tolsim = std::make_unique<ListeningProcess>(TolsimBinary(), arguments, "listening on ");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function
    // returns the process.
    EXPECT_FALSE(tolsim->Address().empty()) << "tolsim did not start";
    return tolsim;
}

std::string GdbSessionFixture::ThroughProxy(const std::string& server,
                                            const std::vector<std::string>& options) {
    // After "target remote |" GDB runs the rest as a command and talks to it over its standard
    // input and output. The options are joined with spaces and not quoted, so an option must not
    // contain a space itself.
    std::string command =
        std::string("target remote | ") + TOLFLASH_BINARY + " gdb-proxy --stdio --gdb " + server;
    for (const std::string& option : options) {
        command += " " + option;
    }
    return command;
}

test_support::ProcessEnd GdbSessionFixture::RunGdb(const std::vector<std::string>& commands) {
    // With -batch GDB exits after the last command, which lets Finish return; -nx keeps the user's
    // init files from changing the session.
    std::vector<std::string> arguments = {"-batch", "-nx"};
    for (const std::string& command : commands) {
        arguments.insert(arguments.end(), {"-ex", command});
    }
    arguments.push_back(Elf());
    test_support::ProcessEnd end =
        test_support::BackgroundProcess(kGdb, arguments, m_directory.Path()).Finish();
    const std::string shown = end.sOut + end.sErr;
    EXPECT_FALSE(Contains(shown, "Sanitizer") || Contains(shown, "runtime error:")) << shown;
    return end;
}

std::string GdbSessionFixture::Elf() {
    return kExamples + "blinky.elf";
}

std::string GdbSessionFixture::ImageBytes() {
    return ReadWholeFile(kExamples + "blinky.bin");
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa". The search moves on by the length of
    // the part, so the part must not be empty.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace cli_test
