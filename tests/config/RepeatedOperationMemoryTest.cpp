// A debugger host keeps one device object for as long as it runs. Every operation initialises the device,
// which reads the PLL settings file again (it may have changed since the last operation): what the reading
// leaves behind must not pile up with the operations.
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer allocator's count (sanitizer/allocator_interface.h, which GCC does not install).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "ConfigTree.h"
#include "WorkingAlgorithms.h"

using config_test::ConfigTree;

namespace {

// The bytes the allocator has handed out and not had back. Under AddressSanitizer, malloc is its allocator,
// and glibc's count stands still.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

constexpr uint32_t kImageAddress = 0x00008000;

// The small flash layout with the shipped PLL settings, a Fast Verify load of flash that already holds the
// image, and a host that keeps no history of its calls.
class RepeatedOperationMemoryTest : public test_support::WorkingFlashFixture {
  protected:
    RepeatedOperationMemoryTest() : image(256) {
        tree.CopyShippedTree();
        device->m_pConfigReader =
            std::make_unique<XMLConfigReader>(tree.SchemaDirectory(), tree.ConfigDirectory());
        device->m_sPllType = "FMzPLL";
        device->m_sPllFrequency = "160";
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        host.WriteBytes(kImageAddress, image);
        host.SetOption("FlashVerifySetting", "Fast Verify");
        host.SetOption("FlashProgramVerifyOnly", "1");
        host.SetRecording(false);
    }

    // A blank check of the selected sectors (none) or a verify-only load of the image, by turns.
    void Operation(int index) {
        if (index % 2 == 0) {
            device->PerformOperation("BlankCheck");
        } else {
            device->WriteDataToFlash(image.data(), kImageAddress, static_cast<uint32_t>(image.size()), 0);
            device->NotifyEvent(3);
        }
    }

    ConfigTree tree;
    std::vector<uint8_t> image;
};

TEST_F(RepeatedOperationMemoryTest, TwoThousandOperationsHoldNoMoreThanTheFirstHundred) {
    constexpr int kWarmUp = 100;
    constexpr int kOperations = 2000;
    // Before the reader let go of its documents, every operation kept about 50 KB.
    constexpr size_t kBound = 16 * 1024;
    size_t afterWarmUp = 0;
    for (int i = 0; i < kOperations; ++i) {
        ASSERT_NO_THROW(Operation(i)) << "operation " << i;
        if (i + 1 == kWarmUp) {
            afterWarmUp = AllocatedBytes();
        }
    }
    const size_t afterAll = AllocatedBytes();
    EXPECT_LE(afterAll, afterWarmUp + kBound)
        << "after " << kWarmUp << ": " << afterWarmUp << " bytes, after " << kOperations << ": " << afterAll
        << " bytes";
    EXPECT_EQ(device->m_uiPllCtl1, 0x21001300u) << "the 16 MHz entry of FMzPLL/160.xml";

    // The file is still read at each initialisation.
    tree.EditConfig("FMzPLL/160.xml", [](std::string text) {
        const std::string entry = "<Xtal Frequency=\"16.0\" pllCtl1=\"0x21001300\"";
        return text.replace(text.find(entry), entry.size(),
                            "<Xtal Frequency=\"16.0\" pllCtl1=\"0x12345678\"");
    });
    Operation(0);
    EXPECT_EQ(device->m_uiPllCtl1, 0x12345678u);
}

}  // namespace
