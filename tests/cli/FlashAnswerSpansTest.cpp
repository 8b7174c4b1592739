// The check that a load lies in flash, asking the plug-in once per span of the layout: a device with two
// flash ranges, a gap between them and correction bytes, answered as the plug-in answers (in the plain or the
// aliased address map, correction bytes left out with automatic ECC). Every gap and range end inside a run
// is found and named by its first address, and the plug-in is asked once per span a load touches.
#include <gtest/gtest.h>

#include <sstream>

#include "ScriptedHost.h"
#include "flashkit/FlashDriver.h"
#include "flashkit/ProgressConsole.h"
#include "tolvaric/MemoryMapWord.h"

namespace {

using flashkit::DeviceDescription;
using image::ImageBlock;

// Both ends are inclusive, so a range from 0x0 to 0x1FFFF holds 0x20000 bytes. The correction
// bytes form a second, separate address range of the same entry.
FlashRange Range(uint32_t first, uint32_t last, uint32_t correctionFirst, uint32_t correctionLast) {
    FlashRange range;
    range.bPresent = true;
    range.uiStartAddress = first;
    range.uiEndAddress = last;
    range.uiCorrectionStartAddress = correctionFirst;
    range.uiCorrectionEndAddress = correctionLast;
    return range;
}

// The flash gap runs from 0x00020000 to 0x0002FFFF and the correction bytes have a gap of their
// own from 0xF0004000 to 0xF00FFFFF. The addresses expected in the cases below follow from these
// limits.
DeviceDescription Device() {
    DeviceDescription device;
    device.vRanges = {{"ProgramFlash", Range(0x00000000, 0x0001FFFF, 0xF0000000, 0xF0003FFF)},
                      {"DataFlash", Range(0x00030000, 0x00037FFF, 0xF0100000, 0xF01007FF)}};
    return device;
}

// Answers as the plug-in does from the ranges, the memory-map word and the automatic ECC option, and counts
// the questions.
class RangeDevice : public IFlashDevice2 {
  public:
    RangeDevice(const DeviceDescription& device, bool aliased, bool autoEcc)
        : m_device(device), m_uiOffset(aliased ? tolvaric::kAliasOffset : 0), m_bAutoEcc(autoEcc) {}

    // The ranges are combined with "or", so one match is enough and the order of the ranges does
    // not matter. With automatic ECC the correction ranges drop out, and 0xF0003F00 is then
    // answered as outside.
    const char* IsFlashAddress(uint64_t address, bool* result) override {
        ++uiQuestions;
        *result = false;
        for (const auto& named : m_device.vRanges) {
            const FlashRange& r = named.range;
            *result = *result || InRange(address, r.uiStartAddress, r.uiEndAddress) ||
                      (!m_bAutoEcc && InRange(address, r.uiCorrectionStartAddress, r.uiCorrectionEndAddress));
        }
        return nullptr;
    }
    // The methods up to NotifyEvent return a text instead of null, unlike IsFlashAddress, and
    // leave their output arguments unset.
    const char* FlashAvailable(bool*, const char**) override { return "unused"; }
    const char* IsFlashRange(uint64_t, uint32_t, bool*) override { return "unused"; }
    const char* SelectTargetDataType(const char*) override { return "unused"; }
    const char* WriteData(const unsigned char*, uint64_t, uint32_t, uint16_t) override { return "unused"; }
    const char* PerformOperation(const char*) override { return "unused"; }
    const char* NotifyEvent(uint32_t) override { return "unused"; }
    // Goes through IsFlashAddress, so a question asked this way is counted too.
    const char* AcceptsAddress(uint64_t address, bool* result) override {
        return IsFlashAddress(address, result);
    }
    void Release() override {}

    unsigned uiQuestions = 0;

  private:
    bool InRange(uint64_t address, uint32_t first, uint32_t last) const {
        // Adding in 64 bits keeps a high range end from wrapping round to a low address once the
        // alias offset is added.
        return first + uint64_t{m_uiOffset} <= address && address <= last + uint64_t{m_uiOffset};
    }

    // Held by reference, so the description must outlive this object; the test declares it before
    // the loop.
    const DeviceDescription& m_device;
    uint32_t m_uiOffset;
    bool m_bAutoEcc;
};

TEST(FlashAnswerSpansTest, FindsEveryByteOutsideFlashAskingOncePerSpan) {
    constexpr uint32_t kAlias = tolvaric::kAliasOffset;
    struct Case {
        const char* name;
        bool aliased;
        bool autoEcc;
        std::vector<std::pair<uint32_t, uint32_t>> runs;  // address, length
        const char* outside;                              // the address named, or null: all in flash
        unsigned questions;
    };
    // For the run at 0x1F000 of 0x2000 bytes, one question covers the part up to 0x1FFFF and a
    // second, in the gap, is answered no, which names 0x00020000. A run that starts outside needs
    // one question only. The last case ends at 0x100000000, which does not fit in 32 bits, so an
    // end computed in 32 bits would become 0.
    const Case cases[] = {
        {"adjacent runs in one range",
         false,
         false,
         {{0x0, 0x10000}, {0x10000, 0x8000}, {0x1F000, 0x1000}},
         nullptr,
         1},
        {"many small runs in one range", false, false, {{0x100, 4}, {0x8000, 4}, {0x1FFFC, 4}}, nullptr, 1},
        {"a run into the gap", false, false, {{0x1F000, 0x2000}}, "0x00020000", 2},
        {"a run over the gap", false, false, {{0x1F000, 0x12000}}, "0x00020000", 2},
        {"a run starting in the gap", false, false, {{0x2FFFF, 2}}, "0x0002FFFF", 1},
        {"both ranges", false, false, {{0x0, 0x100}, {0x30000, 0x8000}}, nullptr, 2},
        {"past the last range's end", false, false, {{0x37FF0, 0x20}}, "0x00038000", 2},
        {"correction bytes", false, false, {{0xF0003F00, 0x100}, {0xF0100000, 0x800}}, nullptr, 2},
        {"correction bytes with automatic ECC", false, true, {{0xF0003F00, 0x100}}, "0xF0003F00", 1},
        {"past the correction bytes", false, false, {{0xF0100700, 0x110}}, "0xF0100800", 2},
        {"aliased map: in flash", true, false, {{kAlias + 0x100, 0x1000}}, nullptr, 1},
        {"aliased map: the plain address", true, false, {{0x100, 0x10}}, "0x00000100", 1},
        {"aliased map: over the gap", true, false, {{kAlias + 0x1FF00, 0x200}}, "0x08020000", 2},
        {"the top of the address space", false, false, {{0xFFFFFFF0, 0x10}}, "0xFFFFFFF0", 1},
    };
    const DeviceDescription device = Device();
    // The properties are the same for all cases, which differ only in their runs, the address map
    // and the ECC option given to the device.
    const flashkit::PropertyMap properties = {
        {"FlashRangeToggle", "0"}, {"FlashProgramVerifyOnly", "1"}, {"FlashEnableOTP", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<image::ImageBlock> blocks;
        for (const auto& [address, length] : c.runs) {
            blocks.push_back({address, std::vector<uint8_t>(length, 0x5A)});
        }
        // A new device per case starts the question count at zero.
        RangeDevice plugin(device, c.aliased, c.autoEcc);
        test_support::ScriptedHost host;
        std::ostringstream out;
        flashkit::ProgressConsole console(flashkit::ConsoleMode::kQuiet, out, out);
        flashkit::ObservingHost observing(host, console);
        flashkit::FlashDriver driver(plugin, observing, console);
        const flashkit::LoadPlan plan(blocks, properties, device);
        // Stays empty when nothing is thrown, so the one comparison below covers both outcomes. An
        // unrelated exception fails the case as well, because its text will not match.
        std::string error;
        try {
            driver.CheckInFlash(plan, device, "image.hex");
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        EXPECT_EQ(error,
                  c.outside ? std::string("image.hex: data at ") + c.outside + " lies outside flash" : "");
        // Checked after a refusal too: the questions must stop at the first address outside flash.
        EXPECT_EQ(plugin.uiQuestions, c.questions);
    }
}

}  // namespace
