/*
 * Checks how LookUpBankInfo maps an address to a bank record: through the bank's own range, its
 * correction range, or an OTP area listed among the sectors. The fixture fills the bank, sector
 * and OTP range records by hand, so no configuration is loaded. Tests then alter these records to
 * show which conditions must hold together and which bank wins.
 */
#include <gtest/gtest.h>

#include "CapturingLogger.h"
#include "DeviceFixture.h"

using test_support::CapturingLogger;
using test_support::DeviceFixture;
using test_support::FailureText;

namespace {

FlashSector Area(const char* bank, const char* number, const char* type, uint32_t start, uint32_t length,
                 uint32_t correctionStart, uint32_t correctionLength) {
    return FlashSector{bank, number, type, start, length, "ECC", correctionStart, correctionLength};
}

// The shipped program and data flash layout, with bank 1 listing its OTP area only as an area.
class LookUpBankInfoTest : public DeviceFixture {
  protected:
    LookUpBankInfoTest() {
        // Ranges are inclusive at both ends: bank 0 ends at 0x0017FFFF and bank 1 starts at
        // 0x00180000.
        device->m_vBanks = {{"0", "Flash", 0xFFF87000, 0x00000000, 0x0017FFFF, 0x00400000, 0x0042FFFF},
                            {"1", "Flash", 0xFFF87000, 0x00180000, 0x002FFFFF, 0x00430000, 0x0045FFFF},
                            {"7", "Data", 0xFFF87000, 0xF0200000, 0xF023FFFF, 0xF0100000, 0xF0107FFF}};
        device->m_vSectors = {Area("0", "0", "Flash", 0x00000000, 0x8000, 0x00400000, 0x1000),
                              Area("0", "-1", "Otp", 0xF0000000, 0x2000, 0xF0040000, 0x400),
                              Area("1", "-1", "Otp", 0xF0002000, 0x2000, 0xF0040400, 0x400),
                              Area("7", "-1", "OTP", 0xF000E000, 0x2000, 0xF0041C00, 0x400)};
        // The program OTP range spans the areas of banks 0 and 1 together, two of 0x2000 bytes, so
        // the range alone cannot tell the banks apart; the sector entries do that.
        device->m_ProgramFlashOtp = {true, 0xF0000000, 0xF0003FFF, 0xF0040000, 0xF00407FF};
        device->m_DataFlashOtp = {true, 0xF000E000, 0xF000FFFF, 0xF0041C00, 0xF0041FFF};
    }

    // Gives the bank number or, when the lookup throws, the exception's text, so one table can
    // hold hits and misses alike.
    std::string BankOf(uint32_t address) {
        std::string failure = FailureText([&] { bank = device->LookUpBankInfo(address).sNumber; });
        return failure.empty() ? bank : failure;
    }

    std::string bank;
};

TEST_F(LookUpBankInfoTest, AddressMapsToTheBankOfItsRangeCorrectionOrOtpArea) {
    // The addresses sit at the edges of ranges. For example, 0xF0003FFF is the last byte of bank
    // 1's OTP area, and 0xF0004000, one further, maps to nothing.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x00000000, "0"},
        {0x0017FFFF, "0"},
        {0x00180000, "1"},
        {0x0042FFFF, "0"},
        {0x00430000, "1"},
        {0xF023FFFF, "7"},
        {0xF0107FFF, "7"},
        {0xF0000000, "0"},
        {0xF0002000, "1"},
        {0xF0003FFF, "1"},
        {0xF00407FF, "1"},
        {0xF0040400, "1"},
        {0xF0004000, "The address 0xf0004000 does not map to a valid Flash Bank"},
        {0xF000E000,
         "The address 0xf000e000 does not map to a valid Flash Bank"},  // type must be exactly Otp
        {0x20000000, "The address 0x20000000 does not map to a valid Flash Bank"},
        {0x00460000, "The address 0x460000 does not map to a valid Flash Bank"},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(BankOf(address), expected) << std::hex << address;
    }
}

TEST_F(LookUpBankInfoTest, OtpAreasCountOnlyInsideTheConfiguredOtpRanges) {
    // The sector entry for bank 1 is still there, but an OTP area counts only while its configured
    // range is present.
    device->m_ProgramFlashOtp.bPresent = false;
    EXPECT_EQ(BankOf(0xF0002000), "The address 0xf0002000 does not map to a valid Flash Bank");
    device->m_vSectors.push_back(Area("1", "-1", "Otp", 0xF0000000, 0, 0, 0));
    device->m_ProgramFlashOtp.bPresent = true;
    EXPECT_EQ(BankOf(0xF0000000), "0") << "an empty area holds nothing";
}

TEST_F(LookUpBankInfoTest, FirstOfOverlappingBanksWinsAndTheAddressZeroIsWrittenAsZero) {
    // Bank 9 covers 0x00180000 as bank 1 does; its place at the front of the vector decides.
    device->m_vBanks.insert(device->m_vBanks.begin(),
                            FlashBank{"9", "Flash", 0, 0x00100000, 0x001FFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    EXPECT_EQ(BankOf(0x00180000), "9");
    device->m_vBanks.clear();
    // Zero is written without the 0x prefix that other addresses get.
    EXPECT_EQ(BankOf(0), "The address 0 does not map to a valid Flash Bank");
}

TEST_F(LookUpBankInfoTest, ReturnsTheRecordItselfAndTracesTheAddress) {
    CapturingLogger logger;
    // Comparing addresses shows that the result refers to the element inside m_vBanks, so a change
    // that reallocates or clears the vector leaves it dangling.
    EXPECT_EQ(&device->LookUpBankInfo(0xF0200000), &device->m_vBanks[2]);
    EXPECT_EQ(logger.Lines(), (std::vector<std::string>{"2: FlashTolvaric::LookUpBankInfo(0xF0200000)"}));
}

}  // namespace
