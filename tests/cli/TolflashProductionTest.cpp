// Production runs: one command on every board of a targets file at once, boards behind tolsim --count and
// simulated chips driven directly, each board with its own serial number from the counter file, and the
// production log. Each board's outcome is its own; bad input is refused before any board is touched; a kill
// -9 in the middle hands no number out twice and leaves the log whole.
#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>

#include "TolflashFixture.h"

namespace {

using cli_test::Block;
using cli_test::Contains;
using cli_test::IntelHex;
using cli_test::PatternByte;
using cli_test::ReadWholeFile;
using cli_test::RunTolflash;
using cli_test::ToolRun;

// Image() puts four pattern bytes at this address, so a four-byte serial number covers them
// exactly. The tests also spell the address out as 0x3F000 in their --serial formats and
// 0x0003F000 in expected output, and one verify range stops at 0x3EFFF just below it, so all of
// these change together.
constexpr uint32_t kSerialAddress = 0x3F000;

// tolsim is looked for beside tolflash: "/b/tolflash" gives "/b/tolsim". For a path without a
// slash, rfind returns npos, npos + 1 wraps to 0, and the result is the bare name "tolsim".
std::string TolsimBinary() {
    const std::string tolflash = TOLFLASH_BINARY;
    return tolflash.substr(0, tolflash.rfind('/') + 1) + "tolsim";
}

// Reads the first four bytes with the lowest byte first: E8 03 00 00 gives 0x3E8, which is 1000.
// Later bytes are ignored, and fewer than four make at() throw.
uint32_t LittleWord(const std::string& bytes) {
    uint32_t word = 0;
    // The test compares before it decrements, so the body sees 3, 2, 1, 0 and the unsigned index
    // is never used after wrapping.
    for (size_t i = 4; i-- > 0;) {
        // The cast to uint8_t matters where char is signed: 0xE8 would otherwise extend to
        // 0xFFFFFFE8 and overwrite the higher bytes already gathered.
        word = word << 8 | static_cast<uint8_t>(bytes.at(i));
    }
    return word;
}

std::vector<nlohmann::json> LogLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::istringstream text(ReadWholeFile(path));
    // A newline at the end of the log adds no empty last entry, as getline yields nothing after
    // it. A blank line in the middle would reach the parser and throw.
    for (std::string line; std::getline(text, line);) {
        lines.push_back(nlohmann::json::parse(line));  // throws for a line that is not whole JSON
    }
    return lines;
}

// N simulated boards served by one tolsim --count, each on a free port, board i's flash in sims/s-i.state.
class SimulatedBoards {
  public:
    // The server starts in the initialiser list, then the body waits for the start line of each
    // board in turn, so a finished constructor has one address entry per board. gtest's ASSERT
    // macros return from the function and cannot be used in a constructor, hence the EXPECT below.
    SimulatedBoards(const std::string& directory, unsigned count, std::vector<std::string> extra = {})
        : m_server(TolsimBinary(), Arguments(directory, count, std::move(extra)), directory) {
        for (unsigned board = 1; board <= count; ++board) {
            const std::string line =
                m_server.WaitForLine("board " + std::to_string(board) + ": tolsim: chip");
            EXPECT_FALSE(line.empty()) << "board " << board << " did not start: " << m_server.Out();
            // The address is the last word of the start line. If the line is empty, rfind gives
            // npos, npos + 1 is 0, and an empty address is stored, which keeps the later boards at
            // their right index.
            m_vAddresses.push_back(line.substr(line.rfind(' ') + 1));
        }
    }
    // Boards count from 1 here, as in tolsim's output and in --fail-board. For board 0 the
    // subtraction wraps to a huge index and at() throws.
    const std::string& Address(unsigned board) const { return m_vAddresses.at(board - 1); }
    // The targets file of the boards, named sim-1 ... sim-N.
    std::string TargetsText() const {
        std::string text;
        for (size_t i = 0; i < m_vAddresses.size(); ++i) {
            // The blocks follow the order of the addresses, so sim-1 is entry 0 of the JSON
            // result. Each ends with a blank line, and a test can append further [[board]] tables
            // to the text.
            text += "[[board]]\nname = \"sim-" + std::to_string(i + 1) + "\"\ngdb = \"" + m_vAddresses[i] +
                    "\"\ncore = \"r4be\"\n\n";
        }
        return text;
    }
    // `length` bytes of board `board`'s memory from `address`.
    std::string ReadBack(const std::string& directory, unsigned board, uint32_t address,
                         uint32_t length) const {
        // The directory is joined to the name as it stands, so it must end with a slash. The file
        // is named after the board, and a second read of the same board overwrites it.
        const std::string file = directory + "back-" + std::to_string(board) + ".bin";
        const ToolRun read = RunTolflash({"read", "--gdb", Address(board), "--core", "r4be",
                                          std::to_string(address), std::to_string(length), file},
                                         directory);
        EXPECT_EQ(read.exitCode, 0) << read.sErr;
        return ReadWholeFile(file);
    }

  private:
    // Static because the constructor calls it while initialising m_server, before the object is
    // complete. Port 0 asks the system for any free port, which is why the real addresses have to
    // be read from the server's output.
    static std::vector<std::string> Arguments(const std::string& directory, unsigned count,
                                              std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--count", std::to_string(count),      "--gdb",   "127.0.0.1:0",
                                              "--state", directory + "sims/s.state", "--fresh", "--quiet"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    test_support::BackgroundProcess m_server;
    std::vector<std::string> m_vAddresses;
};

class TolflashProductionTest : public cli_test::ToolFixture {
  protected:
    // An image with code at 0x100 and a placeholder where the serial number goes.
    std::string Image() {
        // The bytes at the serial's place are ordinary image data with the test pattern, so a test
        // can tell a serial number or a patch from a placeholder left as it was.
        m_directory.WriteFile("app.hex", IntelHex({{0x100, 0x40}, {kSerialAddress, 4}}));
        return Path("app.hex");
    }
    // Runs in the test's directory, so relative names such as "targets.toml" work, and the
    // tolflash.toml and serial.counter that tests put there are found without being named on the
    // command line.
    ToolRun Production(std::vector<std::string> arguments) {
        return RunTolflash(arguments, m_directory.Path());
    }
};

TEST_F(TolflashProductionTest, EveryBoardIsProgrammedWithItsOwnSerialNumberAndLogged) {
    const SimulatedBoards boards(m_directory.Path(), 3);
    // The directly driven board is appended after the three simulated ones, which makes it entry 3
    // of the result's boards.
    m_directory.WriteFile("targets.toml", boards.TargetsText() + "[[board]]\nname = \"direct\"\nstate = \"" +
                                              Path("direct.state") + "\"\n");
    m_directory.WriteFile("serial.counter", "next = 1000\n");
    // The serial's place from the options file, which the verify below reads too.
    m_directory.WriteFile("tolflash.toml", "serial = \"0x3F000:u32le\"\n");
    const ToolRun run = Production(
        {"program", Image(), "--targets", Path("targets.toml"), "--log", Path("production.log"), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.sOut << run.sErr;
    const nlohmann::json result = nlohmann::json::parse(run.sOut);
    ASSERT_EQ(result["boards"].size(), 4u) << run.sOut;
    // A set shows duplicates: if two boards shared a number, it would hold three entries instead
    // of four and the comparison below would fail.
    std::set<uint64_t> serials;
    for (const nlohmann::json& board : result["boards"]) {
        EXPECT_TRUE(board["ok"].get<bool>()) << board.dump();
        EXPECT_TRUE(Contains(board["summary"], "(over 4 placeholder bytes of the image)")) << board.dump();
        serials.insert(board["serialNumber"].get<uint64_t>());
    }
    EXPECT_EQ(serials, (std::set<uint64_t>{1000, 1001, 1002, 1003}));
    // Four boards drew 1000 to 1003, so the file names 1004 as the next number.
    EXPECT_EQ(ReadWholeFile(Path("serial.counter")), "next = 1004\n");

    // Each board holds the image and, over its placeholder, the serial number the result gave it.
    std::string code;
    for (uint32_t address = 0x100; address < 0x140; ++address) {
        code += static_cast<char>(PatternByte(address));
    }
    for (unsigned board = 1; board <= 3; ++board) {
        EXPECT_EQ(boards.ReadBack(m_directory.Path(), board, 0x100, 0x40), code) << "board " << board;
        // Board numbers start at 1 and JSON entries at 0, hence the minus one. Comparing with the
        // number reported for this same board catches numbers swapped between boards, which the
        // set above would not.
        EXPECT_EQ(LittleWord(boards.ReadBack(m_directory.Path(), board, kSerialAddress, 4)),
                  result["boards"][board - 1]["serialNumber"].get<uint64_t>())
            << "board " << board;
    }
    const ToolRun direct = RunTolflash(
        {"read", "--state", Path("direct.state"), std::to_string(kSerialAddress), "4", Path("direct.bin")},
        m_directory.Path());
    ASSERT_EQ(direct.exitCode, 0) << direct.sErr;
    EXPECT_EQ(LittleWord(ReadWholeFile(Path("direct.bin"))),
              result["boards"][3]["serialNumber"].get<uint64_t>());

    // One log line per board, with what it got.
    const std::vector<nlohmann::json> log = LogLines(Path("production.log"));
    ASSERT_EQ(log.size(), 4u);
    // The boards work at the same time, so the test does not rely on the order of the log lines
    // and compares their numbers as a set.
    std::set<uint64_t> logged;
    for (const nlohmann::json& line : log) {
        EXPECT_EQ(line["operation"], "program");
        EXPECT_EQ(line["exitCode"], 0);
        EXPECT_FALSE(line["serialVoid"].get<bool>());
        EXPECT_TRUE(line["verified"].get<bool>());
        // A SHA-256 digest is 32 bytes, written as 64 hexadecimal digits.
        EXPECT_EQ(line["imageSha256"].get<std::string>().size(), 64u);
        EXPECT_GT(line["bytes"].get<int>(), 0);
        logged.insert(line["serialNumber"].get<uint64_t>());
    }
    EXPECT_EQ(logged, serials);

    // A verify of every board passes and draws no serial number; the serial bytes are part of what a program
    // load verifies, not of the image file.
    const ToolRun verify =
        Production({"verify", Path("app.hex"), "--targets", Path("targets.toml"), "--range", "0x0-0x3EFFF"});
    // The range ends one byte before 0x3F000. Beyond it the boards hold their serial numbers while
    // app.hex still has the placeholder, and the comparison would fail there.
    EXPECT_EQ(verify.exitCode, 0) << verify.sOut << verify.sErr;
    EXPECT_TRUE(Contains(verify.sOut, "sim-2: verified ")) << verify.sOut;
    EXPECT_TRUE(Contains(verify.sOut, "4 boards succeeded")) << verify.sOut;
    EXPECT_EQ(ReadWholeFile(Path("serial.counter")), "next = 1004\n");
}

TEST_F(TolflashProductionTest, ABoardWithAFailingSectorFailsAloneAndItsSerialIsVoid) {
    // Address 0x0 lies in sector 0, which also holds the image's code at 0x100, so the load has to
    // erase that sector and runs into the failure, on board 2 alone.
    const SimulatedBoards boards(m_directory.Path(), 3, {"--fail-sector", "0x0", "--fail-board", "2"});
    m_directory.WriteFile("targets.toml", boards.TargetsText());
    const ToolRun run =
        Production({"program", Image(), "--targets", Path("targets.toml"), "--serial", "0x3F000:ascii:6",
                    "--serial-start", "7", "--log", Path("production.log")});
    EXPECT_EQ(run.exitCode, 1) << run.sOut << run.sErr;
    EXPECT_TRUE(Contains(run.sErr, "sim-2: tolflash: error: ")) << run.sErr;
    EXPECT_TRUE(Contains(run.sErr, "failed to erase sector (bank 0, sector 0")) << run.sErr;
    EXPECT_TRUE(Contains(run.sErr, "1 of 3 boards failed: sim-2")) << run.sErr;
    EXPECT_TRUE(Contains(run.sOut, "sim-1: erased ")) << run.sOut;
    EXPECT_TRUE(Contains(run.sOut, "sim-3: erased ")) << run.sOut;
    // Numbers go out from 7 in the order of the targets file: sim-1 gets 7, sim-2 gets 8, which
    // becomes void, and sim-3 gets 9. The ascii:6 format pads each to six digits.
    EXPECT_EQ(boards.ReadBack(m_directory.Path(), 1, kSerialAddress, 6), "000007");
    EXPECT_EQ(boards.ReadBack(m_directory.Path(), 3, kSerialAddress, 6), "000009");
    for (const nlohmann::json& line : LogLines(Path("production.log"))) {
        const bool failed = line["board"] == "sim-2";
        EXPECT_EQ(line["serialVoid"].get<bool>(), failed) << line.dump();
        EXPECT_EQ(line["exitCode"].get<int>(), failed ? 1 : 0) << line.dump();
        EXPECT_EQ(line["error"].is_null(), !failed) << line.dump();
    }
    // The next run does not hand out the failed board's number again.
    EXPECT_EQ(ReadWholeFile(Path("serial.counter")), "next = 10\n");
}

// With --stop-on-failure the slow board is stopped once the failing one has failed; the run ends with the
// failure's exit code, not the stopped board's.
TEST_F(TolflashProductionTest, StopOnFailureStopsTheOtherBoards) {
    const SimulatedBoards failing(m_directory.Path(), 1, {"--fail-sector", "0x0"});
    // Both servers keep their flash under sims/s.state of the directory they are given, so the
    // second needs a directory of its own to stay clear of the first one's files.
    test_support::TempDirectory slowDirectory;
    const SimulatedBoards slow(slowDirectory.Path(), 1, {"--latency-ms", "20"});
    m_directory.WriteFile("targets.toml", "[[board]]\nname = \"failing\"\ngdb = \"" + failing.Address(1) +
                                              "\"\ncore = \"r4be\"\n[[board]]\nname = \"slow\"\ngdb = \"" +
                                              slow.Address(1) + "\"\ncore = \"r4be\"\n");
    // 0x8000 bytes fill the whole 32 KiB sector 0. With 20 ms of latency that keeps the slow board
    // busy long enough for the other to fail first.
    m_directory.WriteFile("big.hex", IntelHex({{0x0, 0x8000}}));
    const ToolRun run = Production({"program", Path("big.hex"), "--targets", "targets.toml",
                                    "--stop-on-failure", "--no-skip-unchanged", "--json"});
    EXPECT_EQ(run.exitCode, 1) << run.sOut;
    const nlohmann::json result = nlohmann::json::parse(run.sOut);
    EXPECT_EQ(result["boards"][0]["exitCode"], 1) << run.sOut;
    // 130 is the usual shell code for an interrupt, 128 + SIGINT (2).
    EXPECT_EQ(result["boards"][1]["exitCode"], 130) << run.sOut;
    EXPECT_EQ(result["boards"][1]["error"], "interrupted") << run.sOut;
}

TEST_F(TolflashProductionTest, BadInputIsRefusedBeforeAnyBoardIsTouched) {
    const std::string board = "[[board]]\nname = \"a\"\nstate = \"" + Path("a.state") + "\"\n\n";
    struct Case {
        std::string targets;
        std::vector<std::string> extra;
        int exitCode;
        std::string message;
    };
    // Valid board 'a' comes first in each case, so its state file would appear if a run began work
    // before it had checked all its input.
    const Case cases[] = {
        {board + "[[board]]\nname = \"a\"\nstate = \"b.state\"\n",
         {},
         2,
         "targets.toml:6: the name 'a' is also the board's at line 2"},
        {board + "[[board]]\nname = \"b\"\nstate = \"" + Path("a.state") + "\"\n",
         {},
         2,
         "targets.toml:7: board 'b' would work on the state file " + Path("a.state") +
             " of board 'a' (line 2)"},
        {board + "[[board]]\nname = \"b\"\ngdb = \"127.0.0.1:1\"\n[[board]]\nname = \"c\"\ngdb = "
                 "\"127.0.0.1:1\"\n",
         {},
         2,
         "targets.toml:10: board 'c' would work on the GDB server 127.0.0.1:1 of board 'b' (line 6)"},
        {board + "[[board]]\nname = \"b\"\nstate = \"b.state\"\nspeed = 3\n",
         {},
         2,
         "targets.toml:8: unknown option 'speed'"},
        {board + "[[board]]\nname = \"b\"\nstate = \"b.state\"\nverify-setting = \"fulll\"\n",
         {},
         2,
         "board 'b': targets.toml:8: verify-setting: expected one of fast, full, none, not 'fulll'"},
        {board + "[[board]]\nname = \"b\"\nstate = \"b.state\"\nserial = \"0xF8000000:u32le\"\n",
         {},
         3,
         "board 'b': "},
        {board,
         {"--serial", "0x3F000:u32le", "--serial-file", "damaged.counter"},
         3,
         "damaged.counter:2: the serial counter file is damaged: unknown key 'nxet'"},
        {board, {"--serial", "0x3F000:u16le"}, 2, "--serial: expected the format u32le"},
    };
    m_directory.WriteFile("damaged.counter", "next = 5\nnxet = 6\n");
    for (const Case& test : cases) {
        m_directory.WriteFile("targets.toml", test.targets);
        std::vector<std::string> arguments = {
            "program", Image(), "--targets", "targets.toml", "--log", Path("production.log"), "--fresh"};
        arguments.insert(arguments.end(), test.extra.begin(), test.extra.end());
        const ToolRun run = Production(arguments);
        EXPECT_EQ(run.exitCode, test.exitCode) << test.targets << run.sErr;
        EXPECT_TRUE(Contains(run.sErr, test.message)) << test.targets << run.sErr;
        // No case may create these files, which is why the cases can share one directory without
        // cleaning up between them.
        for (const char* state : {"a.state", "b.state"}) {
            EXPECT_FALSE(boost::filesystem::exists(Path(state))) << state << " was touched\n" << test.targets;
        }
        EXPECT_EQ(ReadWholeFile(Path("production.log")), "") << test.targets;
    }
    EXPECT_EQ(ReadWholeFile(Path("damaged.counter")), "next = 5\nnxet = 6\n");
}

TEST_F(TolflashProductionTest, EachBoardGetsItsOwnPatchFromTheTargetsFile) {
    m_directory.WriteFile("left.cal", "LEFT-CALIBRATION");
    m_directory.WriteFile("right.cal", "RIGHT");
    m_directory.WriteFile(
        "targets.toml",
        "[[board]]\nname = \"left\"\nstate = \"left.state\"\npatch = \"0x20000:left.cal\"\n\n"
        "[[board]]\nname = \"right\"\nstate = \"right.state\"\npatch = [\"0x20000:right.cal\", "
        "\"0x3F002:right.cal\"]\n");
    const ToolRun run = Production({"program", Image(), "--targets", "targets.toml"});
    ASSERT_EQ(run.exitCode, 0) << run.sOut << run.sErr;
    // The second patch of the right board lies over two bytes of the image's placeholder.
    EXPECT_TRUE(Contains(run.sOut, "right: erased ")) << run.sOut;
    // The placeholder covers 0x3F000 to 0x3F003 and the five bytes of RIGHT go to 0x3F002 to
    // 0x3F006, so they share two bytes.
    EXPECT_TRUE(Contains(run.sOut, "patch 0x3F002:right.cal replaced 2 image bytes")) << run.sOut;
    const auto read = [&](const std::string& state, uint32_t address, uint32_t length) {
        const ToolRun back = RunTolflash({"read", "--state", Path(state), std::to_string(address),
                                          std::to_string(length), Path("back.bin")},
                                         m_directory.Path());
        EXPECT_EQ(back.exitCode, 0) << back.sErr;
        return ReadWholeFile(Path("back.bin"));
    };
    EXPECT_EQ(read("left.state", 0x20000, 16), "LEFT-CALIBRATION");
    // One byte more than the patch is read, to show that the flash after it is still erased
    // (0xFF).
    EXPECT_EQ(read("right.state", 0x20000, 6), "RIGHT\xFF");
    const std::string placeholder = {static_cast<char>(PatternByte(kSerialAddress)),
                                     static_cast<char>(PatternByte(kSerialAddress + 1))};
    // Seven bytes from 0x3F000: two of the placeholder that the patch left alone, then the five of
    // the patch.
    EXPECT_EQ(read("right.state", kSerialAddress, 7), placeholder + "RIGHT");
}

// On a terminal each board keeps one line, redrawn in place (the cursor moved up over the block), which ends
// with the board's closing line whole.
TEST_F(TolflashProductionTest, OnATerminalEachBoardKeepsOneLineInPlace) {
    m_directory.WriteFile("targets.toml",
                          "[[board]]\nname = \"left\"\nstate = \"left.state\"\n"
                          "[[board]]\nname = \"right\"\nstate = \"right.state\"\n");
    const ToolRun run = cli_test::RunTolflashOnTerminal(
        {"program", Image(), "--targets", "targets.toml", "--serial", "0x3F000:hex:8"}, m_directory.Path());
    ASSERT_EQ(run.exitCode, 0) << run.sOut;
    // ESC[2A moves the cursor up two lines, one for each board, the carriage return goes to the
    // first column, and ESC[2K clears the line before it is written again. With another number of
    // boards the 2 in ESC[2A changes.
    EXPECT_TRUE(Contains(run.sOut, "\x1b[2A\r\x1b[2Kleft: ")) << run.sOut;
    // The text from the last cursor movement on is the final drawing of the block. Searching the
    // whole output would also accept lines that a later redraw had replaced.
    const size_t last = run.sOut.rfind("\x1b[2A");
    ASSERT_NE(last, std::string::npos);
    const std::string block = run.sOut.substr(last);
    EXPECT_TRUE(Contains(block, "left: erased ") && Contains(block, ", serial 1 at 0x0003F000")) << block;
    EXPECT_TRUE(Contains(block, "right: erased ") && Contains(block, ", serial 2 at 0x0003F000")) << block;
    EXPECT_TRUE(Contains(block, "2 boards succeeded")) << block;
}

// A kill -9 of the run while a slow board is still being programmed: the numbers drawn stay drawn, the log
// keeps whole lines, and the rerun hands out new numbers only.
TEST_F(TolflashProductionTest, AKilledRunHandsNoNumberOutTwiceAndLeavesTheLogWhole) {
    const SimulatedBoards slow(m_directory.Path(), 2, {"--latency-ms", "20"});
    m_directory.WriteFile("targets.toml", "[[board]]\nname = \"fast\"\nstate = \"" + Path("fast.state") +
                                              "\"\n\n[[board]]\nname = \"slow\"\ngdb = \"" + slow.Address(1) +
                                              "\"\ncore = \"r4be\"\n");
    // The full 32 KiB sector keeps the slow board at work after the directly driven one has
    // finished.
    m_directory.WriteFile("big.hex", IntelHex({{0x0, 0x8000}, {kSerialAddress, 4}}));
    const std::vector<std::string> arguments = {
        "program", Path("big.hex"),        "--targets",          "targets.toml", "--serial", "0x3F000:u64be",
        "--log",   Path("production.log"), "--no-skip-unchanged"};
    {
        cli_test::ToolProcess run(arguments, m_directory.Path());
        // The fast board's closing line is the signal that one board is done while the other is
        // still being programmed; a kill before it could find nothing in the log.
        ASSERT_TRUE(run.WaitForOutput("fast: erased ")) << run.Out();
        // SIGKILL cannot be caught, so tolflash gets no chance to tidy up, and what is on disk at
        // this moment is all the rerun has.
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Finish().exitCode, 128 + SIGKILL);
    }
    const std::vector<nlohmann::json> killed = LogLines(Path("production.log"));
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0]["board"], "fast");
    // Both boards had drawn a number, 1 and 2, although just one finished. The counter has to be
    // on disk before a board is done, or the rerun would give the unfinished board's number out
    // again.
    EXPECT_EQ(ReadWholeFile(Path("serial.counter")), "next = 3\n");

    const ToolRun rerun = Production(arguments);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.sOut << rerun.sErr;
    std::set<uint64_t> serials;
    const std::vector<nlohmann::json> log = LogLines(Path("production.log"));
    // One line from the killed run and two from the rerun: the log is added to, not started anew.
    ASSERT_EQ(log.size(), 3u);
    for (const nlohmann::json& line : log) {
        // insert() reports false in second when the number is already in the set, so a repeat
        // fails at the line that holds it.
        EXPECT_TRUE(serials.insert(line["serialNumber"].get<uint64_t>()).second)
            << "handed out twice: " << line;
        EXPECT_LT(line["serialNumber"].get<uint64_t>(), 5u);
    }
    // The rerun starts at 3 and draws 3 and 4. The number the killed board had drawn is left as a
    // gap in the log.
    EXPECT_EQ(ReadWholeFile(Path("serial.counter")), "next = 5\n");
}

}  // namespace
