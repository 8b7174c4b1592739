// A relay in front of tolsim that answers its clients as another GDB server would, from what that server is
// known to do: its qSupported reply, register values little-endian whatever the chip's order, an M-profile
// target description (with registers narrower than a byte, as one server declares them), faults that the
// core runs on from (caught only by breakpoints on the R-class vectors or by a vector catch turned on), a
// probe that has no target until it scanned and attached, monitor failures answered with text, and a stop
// packet that greets a client nobody asked for. tolsim really runs the algorithms behind it. It can plant a
// fault in a run (the PC moved to unmapped memory before the resume goes on), and it notes whether a client
// sent "c ADDR", whose address some servers ignore.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "remote/TcpListener.h"

namespace test_support {

struct Dialect {
    std::string sSupported;               // the qSupported reply
    bool bLittleEndianRegisters = false;  // register values little-endian also on a big-endian chip
    bool bMProfile = false;               // an M-profile description: xPSR in place of CPSR
    bool bNarrowRegisters = false;  // ... with msp, psp, primask (1 bit), basepri, faultmask, control (3)
    // Faults: stopped with the fault's signal (as tolsim does), or the core runs on into the exception (it
    // stops only at a breakpoint on an R-class vector, or at an M-class handler once a vector catch is on).
    bool bFaultsRunOn = false;
    std::string sVectorCatchCommand;  // the monitor command that turns the M-class vector catch on
    bool bProbeAttach = false;        // no target until "swdp_scan" and vAttach;1; "Failed\n" for failures
    bool bStrayStop = false;          // a stop packet before the reply to the first qSupported
    bool bRefusesHardwareBreakpoints = false;
    bool bFaultSignal11 = false;  // every fault stops the core with signal 11, as a caught HardFault
    // The server's monitor commands as tolsim's ("reset" as "reset halt"); an empty one is answered OK
    // without going on. Others go on as they are.
    std::vector<std::pair<std::string, std::string>> vMonitorCommands;
};

class DialectRelay {
  public:
    // Serves clients one after another until destroyed, each over a connection of its own to tolsim at
    // `tolsimAddress` ("HOST:PORT"), whose chip stores data big-endian when `bigEndian`.
    DialectRelay(Dialect dialect, const std::string& tolsimAddress, bool bigEndian);
    ~DialectRelay();
    DialectRelay(const DialectRelay&) = delete;
    DialectRelay& operator=(const DialectRelay&) = delete;

    const std::string& Address() const { return m_listener.BoundAddress(); }
    // The `run`-th resume (from 1) of each later session faults; 0: none.
    void PlantFault(unsigned run) { m_uiFaultRun = run; }
    bool SawContinueAddress() const { return m_bSawContinueAddress; }
    // A failure of the relay itself (not of what it relays), for the test; empty: none.
    std::string Failure() const;

  private:
    class Session;
    void Serve();
    void Fail(const std::string& failure);

    Dialect m_dialect;
    std::string m_sTolsim;
    bool m_bBigEndian;
    remote::TcpListener m_listener;
    std::atomic<unsigned> m_uiFaultRun{0};
    std::atomic<bool> m_bSawContinueAddress{false};
    std::atomic<bool> m_bStopping{false};
    mutable std::mutex m_failureLock;
    std::string m_sFailure;
    std::thread m_thread;
};

}  // namespace test_support
