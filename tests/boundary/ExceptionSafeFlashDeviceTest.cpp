/*
 * Drives the IFlashDevice2 interface through the adapter that turns exceptions into returned
 * texts, with a scripted host as the debugger. A null return means success and a text means
 * failure. The tests compare that return value first, then look at the out-parameters or at the
 * host's journal of calls to see what the device did on the way.
 */
#include <gtest/gtest.h>

#include "ScriptedHost.h"
#include "boundary/DefaultConverter.h"
#include "boundary/ExceptionSafeFlashDevice.h"
#include "boundary/FlashTolvaric.h"

namespace {

using Adapter =
    ExceptionSafeFlashDevice<Detail::DefaultConverter<unsigned int>, FlashTolvaric, unsigned char>;

class ExceptionSafeFlashDeviceTest : public ::testing::Test {
  protected:
    // The device reads this word from the host in address queries and in NotifyEvent, so it needs
    // a value before a test calls either.
    ExceptionSafeFlashDeviceTest() { host.WriteWord(0xFFFFFFC4, 10); }
    // A destructor body runs before the members are destroyed, so the host still exists while the
    // device is released.
    ~ExceptionSafeFlashDeviceTest() override { device->Release(); }

    // Releases the current device first and then stores the new one in the same pointer, so the
    // destructor releases whichever device is current.
    void Recreate(const char* targetName) {
        device->Release();
        device = new Adapter(&host, targetName, "XR4ISA", "");
    }

    test_support::ScriptedHost host;
    // Members are initialised in declaration order. The host has to stay above this line, because
    // the adapter's constructor receives a pointer to it.
    IFlashDevice2* device = new Adapter(&host, "", "XR4ISA", "");
};

// 0x100000000 is the first address that no longer fits in 32 bits. The refusal comes before any
// host call, which the empty journal shows.
TEST_F(ExceptionSafeFlashDeviceTest, AddressesAboveThirtyTwoBitsAreRefusedAndOutParametersKept) {
    // Starts as true so that a refused call that stored false anyway would be noticed.
    bool result = true;
    EXPECT_STREQ(device->IsFlashAddress(0x100000000ull, &result), "Address value is too big");
    EXPECT_STREQ(device->AcceptsAddress(0x100000000ull, &result), "Address value is too big");
    EXPECT_STREQ(device->IsFlashRange(0x100000000ull, 4, &result), "Address value is too big");
    const unsigned char data[4] = {};
    EXPECT_STREQ(device->WriteData(data, 0x100000000ull, 4, 0), "Address value is too big");
    EXPECT_TRUE(result);
    EXPECT_TRUE(host.Journal().empty());
}

// The counterpart of the refusal above: the last 32-bit address is accepted, so the call succeeds
// and overwrites the preset true with false.
TEST_F(ExceptionSafeFlashDeviceTest, HighestThirtyTwoBitAddressIsTestedNormally) {
    bool result = true;
    EXPECT_EQ(device->IsFlashAddress(0xFFFFFFFFull, &result), nullptr);
    EXPECT_FALSE(result);
}

TEST_F(ExceptionSafeFlashDeviceTest, SelectTargetDataTypeIsAlwaysUnsupported) {
    EXPECT_STREQ(device->SelectTargetDataType("anything"), "Unsupported target data type");
    EXPECT_TRUE(host.Journal().empty());
}

// An unavailable device is a successful answer, not an error: the return is null, and both
// out-parameters are filled. The reset requested by the option happens even so.
TEST_F(ExceptionSafeFlashDeviceTest, FlashAvailableWithEmptyTargetNameIsUnavailableWithOperations) {
    host.SetOption("FlashResetOnConnect", "1");
    bool available = true;
    const char* operations = nullptr;
    EXPECT_EQ(device->FlashAvailable(&available, &operations), nullptr);
    EXPECT_FALSE(available);
    EXPECT_STREQ(operations, "Erase | BlankCheck | Profile | ProfileAndCompare");
    EXPECT_EQ(host.resetModes, std::vector<std::string>{"1"});
}

TEST_F(ExceptionSafeFlashDeviceTest, ResetOnConnectOnlyForTheExactTextOne) {
    // The same host serves the whole loop, so the list of resets has to stay empty across the four
    // texts.
    for (const char* text : {"true", " 1", "0", ""}) {
        host.SetOption("FlashResetOnConnect", text);
        bool available = true;
        const char* operations = nullptr;
        EXPECT_EQ(device->FlashAvailable(&available, &operations), nullptr);
        EXPECT_TRUE(host.resetModes.empty()) << "text '" << text << "'";
    }
}

// Both out-parameters start with values that a successful call would replace, so a partial write
// before the failure would show.
TEST_F(ExceptionSafeFlashDeviceTest, FailureOutParametersAreLeftUntouched) {
    host.SetOption("FlashResetOnConnect", "1");
    host.FailOn("Reset", 1, "reset failed");
    bool available = true;
    const char* operations = "untouched";
    EXPECT_STREQ(device->FlashAvailable(&available, &operations), "reset failed");
    EXPECT_TRUE(available);
    EXPECT_STREQ(operations, "untouched");
}

TEST_F(ExceptionSafeFlashDeviceTest, LaterFailureReplacesTheErrorTextInTheSameBuffer) {
    host.FailOn("ReadMemory", 1, "first failure");
    host.FailOn("ReadMemory", 2, "second failure");
    bool result = false;
    const char* first = device->IsFlashAddress(0x1000, &result);
    // Compared before the next call, because the second failure overwrites the buffer that this
    // pointer refers to.
    EXPECT_STREQ(first, "first failure");
    const char* second = device->IsFlashAddress(0x1000, &result);
    EXPECT_STREQ(second, "second failure");
    EXPECT_EQ(first, second);
}

TEST_F(ExceptionSafeFlashDeviceTest, ExceptionsThrownByTheHostDoNotCrossTheBoundary) {
    host.ThrowOn("ReadMemory", 1, "host exception");
    host.ThrowForeignOn("ReadMemory", 2);
    bool result = false;
    EXPECT_STREQ(device->IsFlashAddress(0x1000, &result), "host exception");
    // The second throw carries no text that the adapter passes on, so a fixed one is returned.
    EXPECT_STREQ(device->IsFlashAddress(0x1000, &result), kForeignExceptionText);
}

TEST_F(ExceptionSafeFlashDeviceTest, IsFlashRangeTestsFirstAndOnePastTheLengthWrapping) {
    Recreate("Target");
    // No flash is configured: the first test fails, so the second address is never asked about.
    bool result = true;
    // 0xFFFFFFF0 + 0x20 goes past the top of the 32-bit space; kept in 32 bits the sum is
    // 0x00000010.
    EXPECT_EQ(device->IsFlashRange(0xFFFFFFF0ull, 0x20, &result), nullptr);
    EXPECT_FALSE(result);
    // An address query reads the memory map word once, so one read means one query.
    EXPECT_EQ(host.Calls("ReadMemory").size(), 1u);
}

TEST_F(ExceptionSafeFlashDeviceTest, NotifyEventResetsTheTargetWhenTheMemoryMapWordIsTen) {
    EXPECT_EQ(device->NotifyEvent(3), nullptr);
    host.WriteWord(0xFFFFFFC4, 5);
    EXPECT_EQ(device->NotifyEvent(3), nullptr);
    // Two events, but a single reset: the word 10 caused it and the word 5 did not. The two reads
    // below show that the word is fetched anew for each event.
    EXPECT_EQ(host.resetModes, std::vector<std::string>{"1"});
    EXPECT_EQ(host.Calls("ReadMemory"), (std::vector<std::string>{"ReadMemory(0xFFFFFFC4, 1, 0, 4)",
                                                                  "ReadMemory(0xFFFFFFC4, 1, 0, 4)"}));
}

}  // namespace
