// One board's run of a production run: the tool started again, as a process of its own, with the board's
// options, its standard output and standard error read back through pipes. A process per board keeps the
// plug-in, the XML parser and the console to one board each, and a board that crashes takes no other with
// it. The process ends with its supervisor (Linux: a signal on the supervisor's death).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace toolkit {

// The start signal: the process says it is ready with this byte on this descriptor, and reads the word to
// go on its standard input.
constexpr char kReadyByte = 'R';
constexpr char kGoByte = 'G';
constexpr int kReadyDescriptor = 3;

class BoardProcess {
  public:
    // Starts `program` with `arguments` (argv[1]...); throws std::runtime_error when it cannot. With
    // `startSignal`, the process says it is ready on its descriptor 3 and reads the word to go on its
    // standard input; else its standard input is /dev/null.
    BoardProcess(const std::string& program, const std::vector<std::string>& arguments,
                 bool startSignal = false);
    ~BoardProcess();  // kills and reaps a process that still runs
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // Asks the process to stop as Ctrl-C does (SIGTERM), once however often it is called: it ends its
    // operation at the next host call.
    void Stop();
    bool Ended() const { return m_bEnded; }
    // Whether it has said that it is ready to change its target.
    bool Ready() const { return m_bReady; }
    // The word to go on; or, called off, its standard input closed, on which it ends untouched.
    void Start();
    void CallOff();
    int ExitCode() const { return m_iExitCode; }  // 128 + the signal for a process that a signal ended
    // The whole lines of its standard output (`error` false) or standard error read since the last call, and
    // once it has ended a last line without its line break; each without its line break.
    std::vector<std::string> TakeLines(bool error);

    // Waits up to `milliseconds` for output of any of the processes, reads what there is, and reaps those
    // whose pipes have closed.
    static void Step(const std::vector<BoardProcess*>& processes, int milliseconds);

  private:
    void Reap();

    pid_t m_child = -1;
    int m_out = -1;
    int m_err = -1;
    int m_ready = -1;  // with the start signal: where it says it is ready, and where the word to go goes
    int m_go = -1;
    bool m_bReady = false;
    bool m_bEnded = false;
    bool m_bStopped = false;  // SIGTERM sent
    int m_iExitCode = -1;
    std::string m_sOut;  // read and not taken yet
    std::string m_sErr;
};

}  // namespace toolkit
