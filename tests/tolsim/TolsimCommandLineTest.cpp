// What tolsim tells a user before it serves anyone: its help, and errors that say what to do.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TolsimFixture.h"

namespace tolsim_test {
namespace {

using TolsimCommandLineTest = TolsimFixture;

// Runs tolsim once per row and looks for a piece of text, not the whole output, so a row pins only
// the wording that matters to it.
TEST_F(TolsimCommandLineTest, HelpAndUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        // 2 when the arguments themselves are refused, 3 when they are well formed but the chip
        // they name cannot be used. 0 also selects the standard output for the comparison below.
        int exitCode;
        const char* pText;  // in the standard output for help, else in the error output
    };
    // The port rows probe the limits: 65536 is one past the largest port, and two boards from
    // 65535 would need 65536 for the second. Port 0 with two boards gets past that check, so the
    // last row reaches the chip error.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tolsim [OPTIONS]"},
        {{"--gdb", "localhost"}, 2, "expected HOST:PORT (such as 127.0.0.1:3333), not 'localhost'"},
        {{"--gdb", "127.0.0.1:65536"}, 2, "not '127.0.0.1:65536'"},
        {{"--gdb", ":3333"}, 2, "not ':3333'"},
        {{"--latency-ms", "-1"}, 2, "--latency-ms"},
        {{"--packet-timeout", "0"}, 2, "--packet-timeout"},
        {{"--colour"}, 2, "--colour"},
        {{"--chip", "tv9999", "--gdb", "127.0.0.1:0"},
         3,
         "tolsim: error: unknown chip 'tv9999'; the shipped chips are tv5701-r4be, tv5702-r4le, tv5703-m3be, "
         "unknown-device"},
        {{"--chip", "missing/chip.toml", "--gdb", "127.0.0.1:0"}, 3, "missing/chip.toml: no such chip file"},
        {{"--count", "0"}, 2, "--count"},
        {{"--count", "2", "--gdb", "127.0.0.1:65535"},
         2,
         "tolsim: error: --count: the ports would pass 65535"},
        // Each board's error comes after its number, and the group ends with the boards' exit code.
        {{"--count", "2", "--chip", "tv9999", "--gdb", "127.0.0.1:0"},
         3,
         "board 2: tolsim: error: unknown chip"},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.arguments.front());
        std::vector<std::string> arguments = run.arguments;
        // Added to each row so that no run touches a state file outside the test's directory.
        arguments.insert(arguments.end(), {"--state", State()});
        const ProcessEnd end = RunTolsim(arguments);
        EXPECT_EQ(end.exitCode, run.exitCode);
        EXPECT_TRUE(Contains(run.exitCode == 0 ? end.sOut : end.sErr, run.pText)) << end.sOut << end.sErr;
    }
}

// The port is held by a listening socket of the test itself until tolsim has ended, so the clash
// is certain.
TEST_F(TolsimCommandLineTest, APortInUseIsNamed) {
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    // The bind asked for port 0, which lets the system choose; only this call puts the chosen
    // number into address.
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const ProcessEnd end = RunTolsim({"--state", State(), "--gdb", "127.0.0.1:" + port});
    close(taken);
    EXPECT_EQ(end.exitCode, 3);
    EXPECT_EQ(end.sErr, "tolsim: error: cannot listen on 127.0.0.1:" + port +
                            ": the port is in use (by another tolsim or GDB server?); choose another with "
                            "--gdb HOST:PORT\n");
}

// Both runs name the same state file, while port 0 gives each a port of its own, so the file is
// the one thing they can clash over.
TEST_F(TolsimCommandLineTest, AStateFileInUseIsNamed) {
    Start();
    const ProcessEnd second = RunTolsim({"--state", State(), "--gdb", "127.0.0.1:0"});
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_TRUE(Contains(second.sErr, "tolsim: error: " + State() + ": tolsim (process " +
                                          std::to_string(m_pProcess->Pid()) + ") is using this state file"))
        << second.sErr;
    // The first run still serves its chip.
    EXPECT_EQ(Request("mfffffff0,4"), Word(kIdentificationWord, true));
}

TEST_F(TolsimCommandLineTest, WarnsWhenOtherMachinesCanConnect) {
    TolsimProcess open({"--state", State(), "--gdb", "0.0.0.0:0"});
    // A port is known before the signal is sent, so SIGINT meets a server that has started; the
    // exit code 0 shows that an interrupt is a normal end.
    ASSERT_NE(open.Port(), 0);
    open.Signal(SIGINT);
    const ProcessEnd end = open.Finish();
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(Contains(end.sErr, "tolsim: warning: 0.0.0.0:")) << end.sErr;
    EXPECT_TRUE(Contains(end.sErr, "can be reached from other machines")) << end.sErr;
}

}  // namespace
}  // namespace tolsim_test
