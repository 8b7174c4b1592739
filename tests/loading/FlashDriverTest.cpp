// The driver's side of a load: WriteData per block in order and NotifyEvent at the end, also after a failed
// write; a failure named by the phase, the block and the plug-in's text, a failed verification also by the
// first byte that differs; and the comparison of groups in one load.
#include <gtest/gtest.h>

#include "DriverFixture.h"
#include "common/TextFormat.h"
#include "flashkit/LoadPlan.h"
#include "toolkit/ToolError.h"

namespace loading {
namespace {

using flashkit::LoadPlan;
using toolkit::ExitCode;
using toolkit::ToolError;
using Journal = std::vector<std::string>;

TEST(FlashDriverTest, WritesEachBlockInOrderThenEndsTheLoad) {
    DriverRig rig;
    const std::vector<image::ImageBlock> blocks = {Block(0x100, 0x10), Block(0x1000, 8, 2)};
    rig.SetProperties(LoadProperties());
    rig.driver.Load(blocks, LoadPlan(blocks, LoadProperties(), rig.device), false);
    EXPECT_EQ(rig.model.Journal(), (Journal{"WriteData 0x00000100 0x10 program",
                                            "WriteData 0x00001000 0x8 program", "NotifyEvent 1"}));
    EXPECT_EQ(rig.host.ReadBytes(0x100, 0x10), blocks[0].vBytes);
    EXPECT_EQ(rig.host.ReadBytes(0x1000, 8), blocks[1].vBytes);
}

TEST(FlashDriverTest, AFailureEndsTheLoadAndNamesTheBlock) {
    const image::ImageBlock image = Block(0x100, 0x10);
    const std::vector<image::ImageBlock> blocks = {image, Block(0x1000, 8, 2), Block(0x1100, 8, 3)};
    struct Case {
        const char* name;
        Settings settings;
        int failedWrite;  // -1: none
        const char* failure;
        ExitCode code;
        std::string message;
        Journal journal;
    };
    const Case cases[] = {
        {"a write fails",
         {},
         1,
         "flash timeout",
         ExitCode::kTargetError,
         "programming 0x8 bytes at 0x00001000: flash timeout",
         {"WriteData 0x00000100 0x10 program", "WriteData 0x00001000 0x8 program", "NotifyEvent 1"}},
        {"the end of the load fails",
         {},
         -1,
         "no response",
         ExitCode::kTargetError,
         "NotifyEvent: no response",
         {"WriteData 0x00000100 0x10 program", "WriteData 0x00001000 0x8 program",
          "WriteData 0x00001100 0x8 program", "NotifyEvent 1"}},
        {"a verification fails",
         {{"FlashProgramVerifyOnly", "1"}},
         -1,
         "",
         ExitCode::kVerificationFailed,
         FormatText("verifying 0x10 bytes at 0x00000100: Flash verification failed @ block 0x00000100; the "
                    "first byte that differs is at 0x00000104: the flash holds 0x00, the image 0x%02X",
                    image.vBytes[4]),
         {"WriteData 0x00000100 0x10 compare (Fast Verify)", "NotifyEvent 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRig rig;
        const PropertyMap properties = LoadProperties(c.settings);
        rig.SetProperties(properties);
        image::ImageBlock held = image;
        held.vBytes[4] = 0;
        rig.Hold({held});
        if (c.failedWrite >= 0) {
            rig.model.FailWrite(static_cast<size_t>(c.failedWrite), c.failure);
        } else if (*c.failure != '\0') {
            rig.model.FailNotify(c.failure);
        }
        const bool verifyOnly = properties.at("FlashProgramVerifyOnly") == "1";
        try {
            rig.driver.Load(blocks, LoadPlan(blocks, properties, rig.device), verifyOnly);
            ADD_FAILURE() << "the load succeeded";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.Code(), c.code);
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(rig.model.Journal(), c.journal);
    }
}

TEST(FlashDriverTest, ComparesEveryGroupInOneLoad) {
    DriverRig rig;
    rig.SetProperties(LoadProperties({{"FlashProgramVerifyOnly", "1"}}));
    const std::vector<std::vector<image::ImageBlock>> groups = {
        {Block(0x100, 8), Block(0x108, 8)}, {Block(0x1000, 8), Block(0x1100, 8)}, {Block(0x10000, 8)}};
    rig.Hold(groups[0]);
    rig.Hold({groups[1][0]});
    rig.Hold(groups[2]);
    EXPECT_EQ(rig.driver.HoldsEach(groups), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(rig.model.Journal(),
              (Journal{"WriteData 0x00000100 0x8 compare (Fast Verify)",
                       "WriteData 0x00000108 0x8 compare (Fast Verify)",
                       "WriteData 0x00001000 0x8 compare (Fast Verify)",
                       "WriteData 0x00001100 0x8 compare (Fast Verify)",
                       "WriteData 0x00010000 0x8 compare (Fast Verify)", "NotifyEvent 1"}))
        << "a group's failed comparison is not its end; the load ends once";

    DriverRig failing;
    failing.SetProperties(LoadProperties({{"FlashProgramVerifyOnly", "1"}}));
    failing.Hold(groups[0]);
    failing.model.FailWrite(1, "target lost");
    try {
        failing.driver.HoldsEach(groups);
        ADD_FAILURE() << "the comparison succeeded";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.Code(), ExitCode::kTargetError);
        EXPECT_STREQ(error.what(), "comparing 0x8 bytes at 0x00000108: target lost");
    }
    EXPECT_EQ(failing.model.Journal(),
              (Journal{"WriteData 0x00000100 0x8 compare (Fast Verify)",
                       "WriteData 0x00000108 0x8 compare (Fast Verify)", "NotifyEvent 1"}));
}

}  // namespace
}  // namespace loading
