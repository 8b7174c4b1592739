/*
 * Counts the packets of one fault-free run of the operation, then repeats the operation for each
 * packet and each link fault, every attempt on a connection of its own. Open connects and prepares
 * first, and counting or the fault is armed only afterwards, so a fault is aimed at the operation
 * and not at its setup. The checks return lists of problems, empty for a pass, and Run gathers
 * them into the outcome.
 */
#include "LinkFaultSweep.h"

#include "SweepOptions.h"
#include "common/TextFormat.h"

namespace sweep {
namespace {

constexpr const char* kServerName = "GDB server";
constexpr LinkFault kLinkFaults[] = {LinkFault::kDrop, LinkFault::kErrorReply};

}  // namespace

LinkFaultSweep::LinkFaultSweep(uint16_t port, LinkOperation operation)
    : m_usPort(port), m_operation(std::move(operation)), m_chip(sim::LoadShippedChip(kSweptChip)) {}

std::unique_ptr<GdbConnection> LinkFaultSweep::Open(std::string& problem) {
    std::unique_ptr<GdbConnection> connection;
    try {
        connection = std::make_unique<GdbConnection>(m_usPort, m_chip);
    } catch (const hostkit::PortError& error) {
        problem = std::string("cannot connect: ") + error.what();
        return nullptr;
    }
    for (const auto& [name, value] : m_operation.vOptions) {
        connection->Host().SetOption(name, value);
    }
    problem = connection->Device().Connect();
    if (problem.empty() && m_operation.prepare) {
        problem = m_operation.prepare(connection->Device());
    }
    if (!problem.empty()) {
        problem = "the connection cannot be used: " + problem;
        return nullptr;
    }
    return connection;
}

std::vector<std::string> LinkFaultSweep::CheckCleanRun(size_t* packets) {
    std::string problem;
    std::unique_ptr<GdbConnection> connection = Open(problem);
    if (connection == nullptr) {
        return {problem};
    }
    // Counting starts at the same point where CheckFailure arms its fault, right after Open, so
    // that an index within this count stands for a packet of the operation there too.
    connection->Stream().StartCounting();
    if (const std::string answer = m_operation.run(connection->Device()); !answer.empty()) {
        return {"the operation fails: " + answer};
    }
    // Taken before the read-back below, so that whatever the read-back sends is not swept as part
    // of the operation. After an earlier return the caller's count stays as it was, 0 in Run.
    if (packets != nullptr) {
        *packets = connection->Stream().Packets();
    }
    try {
        problem = Compare(m_operation.after, connection->Reader());
    } catch (const std::runtime_error& error) {
        problem = std::string("the flash cannot be read back: ") + error.what();
    }
    return problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{problem};
}

std::vector<std::string> LinkFaultSweep::CheckFailure(size_t index, LinkFault fault) {
    std::string problem;
    std::unique_ptr<GdbConnection> connection = Open(problem);
    if (connection == nullptr) {
        return {problem};
    }
    connection->Stream().FailPacket(index, fault);
    const std::string answer = m_operation.run(connection->Device());
    if (answer.empty()) {
        return {"the operation reports success"};
    }
    // Failing is not enough: a text that leaves out the server counts as a problem too.
    if (answer.find(kServerName) == std::string::npos) {
        return {"the user is told \"" + answer + "\", which does not name the " + kServerName};
    }
    return {};
}

SweepOutcome LinkFaultSweep::Run() {
    SweepOutcome outcome;
    const std::vector<std::string> clean = CheckCleanRun(&outcome.uiCalls);
    for (const std::string& problem : clean) {
        outcome.vProblems.push_back("clean run: " + problem);
    }
    // A failed clean run leaves no reliable count, so no case is run. With 5 packets and two
    // faults there are 10 cases, each followed by a clean run: 21 connections with the first one.
    for (size_t index = 0; index < outcome.uiCalls && clean.empty(); ++index) {
        for (const LinkFault fault : kLinkFaults) {
            ++outcome.uiCases;
            std::vector<std::string> problems = CheckFailure(index, fault);
            // Null because the count is already known and must not change the bound of the loop.
            for (const std::string& problem : CheckCleanRun(nullptr)) {
                problems.push_back("then on a new connection: " + problem);
            }
            for (const std::string& problem : problems) {
                outcome.vProblems.push_back(
                    FormatText("packet %zu, %s: %s", index, LinkFaultName(fault), problem.c_str()));
            }
        }
    }
    return outcome;
}

}  // namespace sweep
