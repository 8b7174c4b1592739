// tolsim started on a free loopback port with a state file of the test's own, and a raw client connected
// to it. Each test starts from erased flash unless it starts a second run on the same state file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RspClient.h"
#include "TempDirectory.h"
#include "TolsimProcess.h"

namespace tolsim_test {

constexpr uint32_t kCode = 0x08001000;  // RAM where the tests put their programs
constexpr uint32_t kController = 0xFFF87000;
constexpr uint32_t kIdentificationWord = 0x802AAD05;

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TolsimFixture : public ::testing::Test {
  protected:
    // Starts tolsim on `chip` with more `arguments` (--once, ...) and connects to it.
    void Start(const std::string& chip = "tv5701-r4be", std::vector<std::string> arguments = {},
               bool fresh = true) {
        m_bBigEndian = chip != "tv5702-r4le";
        arguments.insert(arguments.end(), {"--chip", chip, "--state", State(), "--gdb", "127.0.0.1:0"});
        if (fresh) {
            arguments.push_back("--fresh");
        }
        m_pClient.reset();
        m_pProcess.reset();
        m_pProcess = std::make_unique<TolsimProcess>(arguments);
        const uint16_t port = m_pProcess->Port();
        ASSERT_NE(port, 0) << m_pProcess->Finish().sErr;
        m_pClient = std::make_unique<RspClient>(port);
        ASSERT_TRUE(m_pClient->Connected());
    }
    std::string Request(const std::string& payload) { return m_pClient->Request(payload); }
    std::string State() const { return m_directory.Path() + "chip.state"; }
    // A value as this chip's wire carries it.
    std::string WireWord(uint32_t value) const { return Word(value, m_bBigEndian); }
    // A request that ends with a stop reply, the reply without its expedited CPSR, which must be what
    // reading the register gives.
    std::string RunRequest(const std::string& payload) { return WithoutStatus(Request(payload)); }
    std::string WithoutStatus(std::string reply) {
        const size_t status = reply.find(";10:");
        if (status == std::string::npos) {
            ADD_FAILURE() << "no CPSR in the stop reply " << reply;
            return reply;
        }
        EXPECT_EQ(reply.substr(status + 4), Request("p10") + ";") << "the CPSR expedited";
        return reply.erase(status + 1);
    }
    std::string StopAt(const std::string& signal, uint32_t pc) const {
        return "T" + signal + "0f:" + WireWord(pc) + ";";
    }
    std::string WriteRegister(unsigned number, uint32_t value) {
        return Request("P" + HexAddress(number) + "=" + WireWord(value));
    }
    // Writes `code` at kCode and points the PC there.
    void LoadCode(const std::string& code) {
        ASSERT_EQ(
            Request("X" + HexAddress(kCode) + "," + HexAddress(static_cast<uint32_t>(code.size())) + ":" +
                    remote::EscapeBinary(reinterpret_cast<const uint8_t*>(code.data()), code.size())),
            "OK");
        ASSERT_EQ(WriteRegister(15, kCode), "OK");
    }

    test_support::TempDirectory m_directory;
    std::unique_ptr<TolsimProcess> m_pProcess;
    std::unique_ptr<RspClient> m_pClient;
    bool m_bBigEndian = true;
};

}  // namespace tolsim_test
