// Where tolflash's output files end up: a regular file is replaced whole, a symbolic link is written through
// to its target and stays a link, a FIFO, a device and standard output are written in place, and nothing
// that is not a regular file is replaced; a state file reached through a link is the one updated.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "GdbSessionFixture.h"
#include "TolflashFixture.h"

namespace {

using cli_test::Contains;
using cli_test::ToolRun;

namespace fs = std::filesystem;

constexpr uint32_t kAddress = 0x100;
constexpr uint32_t kLength = 0x40;

// The `count` bytes the reading end of a pipe or a terminal gets; a terminal may pass them on a little
// later, so each step waits a while, a bounded number of times.
std::string ReceivedBy(int descriptor, size_t count) {
    std::string received;
    for (int step = 0; step < 100 && received.size() < count; ++step) {
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN) != 0) {
            char bytes[256];
            const ssize_t got = ::read(descriptor, bytes, sizeof bytes);
            received.append(bytes, static_cast<size_t>(std::max<ssize_t>(got, 0)));
        }
    }
    return received;
}

class TolflashOutputFileTest : public cli_test::ToolFixture {
  protected:
    void SetUp() override {
        m_directory.WriteFile("image.hex", cli_test::IntelHex({{kAddress, kLength}}));
        ASSERT_EQ(Run({"program", Path("image.hex")}).exitCode, 0);
    }
    static std::string Expected() {
        std::string bytes;
        for (uint32_t i = 0; i < kLength; ++i) {
            bytes += static_cast<char>(cli_test::PatternByte(kAddress + i));
        }
        return bytes;
    }
    ToolRun ReadInto(const std::string& output) {
        return Run({"read", std::to_string(kAddress), std::to_string(kLength), output});
    }
    static bool OfTheFixture(const fs::path& path) {
        return path == "chip.state" || path == "chip.state.lock" || path == "image.hex";
    }
    // The names in the test's directory and below it, but the fixture's, with what each is.
    std::map<std::string, std::string> Entries() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(Path(""))) {
            if (OfTheFixture(entry.path().lexically_relative(Path("")))) {
                continue;
            }
            const fs::file_status status = entry.symlink_status();
            entries[entry.path().lexically_relative(Path("")).string()] =
                fs::is_symlink(status)     ? "link to " + fs::read_symlink(entry.path()).string()
                : fs::is_fifo(status)      ? "fifo"
                : fs::is_directory(status) ? "directory"
                                           : cli_test::ReadWholeFile(entry.path().string());
        }
        return entries;
    }
    void RemoveAllButTheFixtures() const {
        for (const auto& entry : fs::directory_iterator(Path(""))) {
            if (!OfTheFixture(entry.path().filename())) {
                fs::remove_all(entry.path());
            }
        }
    }
};

TEST_F(TolflashOutputFileTest, EachKindOfOutputGetsTheBytesWithoutBeingReplaced) {
    const std::string bytes = Expected();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string output;  // relative to the test's directory unless absolute or "-"
        int exitCode;
        std::string said;   // on standard error
        std::string shown;  // on standard output: the summary, or the bytes and nothing else
        std::map<std::string, std::string> entries;  // afterwards
    };
    const auto file = [&](const std::string& name, const std::string& text) {
        return [=] { m_directory.WriteFile(name, text); };
    };
    const auto link = [&](const std::string& name, const std::string& target, const std::string& text) {
        return [=] {
            m_directory.MakeDirectory("data");
            if (!text.empty()) {
                m_directory.WriteFile(target, text);
            }
            fs::create_symlink(target, Path(name));
        };
    };
    const Case cases[] = {
        {"a regular file", file("out.bin", "old"), "out.bin", 0, "", "read 64 bytes", {{"out.bin", bytes}}},
        {"a link to a regular file",
         link("out.bin", "data/real.bin", "old"),
         "out.bin",
         0,
         "",
         "read 64 bytes",
         {{"out.bin", "link to data/real.bin"}, {"data", "directory"}, {"data/real.bin", bytes}}},
        {"a dangling link",
         link("out.bin", "data/new.bin", ""),
         "out.bin",
         0,
         "",
         "read 64 bytes",
         {{"out.bin", "link to data/new.bin"}, {"data", "directory"}, {"data/new.bin", bytes}}},
        {"a link into a directory that does not exist",
         link("out.bin", "missing/new.bin", ""),
         "out.bin",
         3,
         "out.bin: cannot open the output file",
         "",
         {{"out.bin", "link to missing/new.bin"}, {"data", "directory"}}},
        {"a FIFO that no process reads",
         [&] { ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0); },
         "out.fifo",
         3,
         "no process reads it",
         "",
         {{"out.fifo", "fifo"}}},
        {"a directory",
         file("taken/inside", "kept"),
         "taken",
         3,
         "it is a directory",
         "",
         {{"taken", "directory"}, {"taken/inside", "kept"}}},
        {"standard output", [] {}, "-", 0, "read 64 bytes from 0x00000100 into standard output", bytes, {}},
        // Through /proc, where /dev/stdout leads: a fault here can never replace the machine's /dev entries.
        {"standard output by its path",
         [] {},
         "/proc/self/fd/1",
         0,
         "read 64 bytes from 0x00000100 into standard output",
         bytes,
         {}},
    };
    const std::string state = cli_test::ReadWholeFile(State());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const bool absolute = c.output == "-" || c.output[0] == '/';
        const ToolRun read = ReadInto(absolute ? c.output : Path(c.output));
        EXPECT_EQ(read.exitCode, c.exitCode) << read.sErr;
        EXPECT_TRUE(c.said.empty() ? read.sErr.empty() : Contains(read.sErr, c.said)) << read.sErr;
        if (c.shown == bytes) {
            EXPECT_EQ(read.sOut, bytes);
        } else {
            EXPECT_TRUE(Contains(read.sOut, c.shown)) << read.sOut;
        }
        EXPECT_EQ(Entries(), c.entries) << "nothing else is left, no temporary file either";
        EXPECT_TRUE(cli_test::ReadWholeFile(State()) == state) << "the chip's flash is as it was";
        RemoveAllButTheFixtures();
    }
}

// A device (a pseudo-terminal's, in raw mode) gets the bytes in place and stays what it is.
TEST_F(TolflashOutputFileTest, ADeviceGetsTheBytesInPlace) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    const int terminal = open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
    const ToolRun read = ReadInto(device);
    EXPECT_EQ(read.exitCode, 0) << read.sErr;
    EXPECT_TRUE(Contains(read.sOut, "read 64 bytes")) << read.sOut;
    EXPECT_EQ(ReceivedBy(master, kLength), Expected());
    EXPECT_TRUE(fs::is_character_file(device));
    close(terminal);
    close(master);
}

// The FIFO's reader is there before tolflash opens it, and finds the bytes in it once tolflash has ended
// (they fit the pipe's buffer), so that nothing here waits.
TEST_F(TolflashOutputFileTest, AFifoWithAReaderGetsTheBytes) {
    ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0);
    const int reader = open(Path("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ToolRun read = ReadInto(Path("out.fifo"));
    EXPECT_EQ(read.exitCode, 0) << read.sErr;
    EXPECT_EQ(ReceivedBy(reader, kLength), Expected());
    close(reader);
    EXPECT_TRUE(fs::is_fifo(Path("out.fifo")));
}

// The state file behind a link is the one a run updates, and a later run through the file itself sees it.
TEST_F(TolflashOutputFileTest, AStateFileReachedThroughALinkIsTheOneUpdated) {
    m_directory.MakeDirectory("states");
    fs::create_symlink("states/real.state", Path("linked.state"));
    const ToolRun program =
        cli_test::RunTolflash({"program", Path("image.hex"), "--state", Path("linked.state")}, Path(""));
    ASSERT_EQ(program.exitCode, 0) << program.sErr;
    EXPECT_TRUE(fs::is_symlink(Path("linked.state")));
    EXPECT_TRUE(fs::is_regular_file(Path("states/real.state")));
    const ToolRun read = cli_test::RunTolflash({"read", std::to_string(kAddress), std::to_string(kLength),
                                                "-", "--state", Path("states/real.state")},
                                               Path(""));
    EXPECT_EQ(read.exitCode, 0) << read.sErr;
    EXPECT_EQ(read.sOut, Expected());
}

// Read from a board into standard output, standard output holds the bytes and nothing else: the lines
// tolflash shows while it connects, its summary and its JSON result go to standard error.
TEST_F(TolflashOutputFileTest, ABoardReadIntoStandardOutputLeavesItToTheBytes) {
    cli_test::ListeningProcess tolsim(
        cli_test::TolsimBinary(), {"--state", State(), "--gdb", "127.0.0.1:0", "--quiet"}, "listening on ");
    ASSERT_FALSE(tolsim.Address().empty()) << "tolsim did not start";
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "plain");
        std::vector<std::string> arguments = {"read",
                                              std::to_string(kAddress),
                                              std::to_string(kLength),
                                              "-",
                                              "--gdb",
                                              tolsim.Address(),
                                              "--core",
                                              "r4be"};
        if (json) {
            arguments.push_back("--json");
        }
        const ToolRun read = cli_test::RunTolflash(arguments, Path(""));
        EXPECT_EQ(read.exitCode, 0) << read.sErr;
        EXPECT_EQ(read.sOut, Expected());
        EXPECT_TRUE(Contains(read.sErr, json ? "\"bytes\": 64" : "connecting to the GDB server"))
            << read.sErr;
    }
}

}  // namespace
