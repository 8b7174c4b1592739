// What a load's result says: as far as a failed load got, only what was found out before (the board's data,
// then the plan's figures); after a load, the figures of what the target did; and the summary of each kind of
// load with its notes in their order.
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "commands/LoadResult.h"

namespace {

using tolflash::LoadResult;

LoadResult Planned(uint64_t written, uint64_t outsideRanges, uint64_t otpSkipped) {
    LoadResult result;
    // The image's total is the sum of the three parts, so the figures agree with one another: 240
    // written and 16 outside the ranges make an image of 256 bytes.
    result.planned = tolflash::LoadPlanned{"blinky.hex", written, written + outsideRanges + otpSkipped,
                                           outsideRanges, otpSkipped};
    return result;
}

// The time, host calls and erased sectors are fixed, so expected rates follow from `written`
// alone: 240 bytes in 0.5 s are 480 bytes a second, which the summary rounds to 0.5 KB/s.
tolflash::LoadDone Done(uint64_t written, uint64_t kept, uint64_t unchanged, bool verified) {
    tolflash::LoadDone done;
    done.figures.dSeconds = 0.5;
    done.figures.ullHostCalls = 7;
    done.figures.ullErasedSectors = 2;
    done.outcome.ullWritten = written;
    done.outcome.ullKept = kept;
    done.outcome.ullUnchanged = unchanged;
    done.outcome.bVerified = verified;
    return done;
}

int64_t IntegerField(const toml::table& fields, const char* key) {
    // A missing field, or one that is no integer, reads as -1, which no expected figure equals, so
    // it cannot pass for a real zero.
    return fields[key].value_or(int64_t{-1});
}

TEST(LoadResultTest, TheJsonHoldsWhatTheLoadGotToAndTheBytesOfTheImageItWrote) {
    LoadResult result;
    result.board.serial = tolflash::SerialWritten{42, 0x3F000, 4};
    const toml::table refused = JsonFields(result);
    EXPECT_EQ(IntegerField(refused, "serialNumber"), 42);
    EXPECT_EQ(refused["serialAddress"].value_or(std::string()), "0x0003F000");
    EXPECT_FALSE(refused.contains("image"));
    EXPECT_FALSE(refused.contains("bytes"));

    // Takes over the plan alone, so the serial number set above stays in the result and can be
    // checked again after the load.
    result.planned = Planned(240, 16, 0).planned;
    const toml::table planned = JsonFields(result);
    EXPECT_EQ(planned["image"].value_or(std::string()), "blinky.hex");
    EXPECT_EQ(IntegerField(planned, "bytes"), 240);
    EXPECT_EQ(IntegerField(planned, "imageBytes"), 256);
    EXPECT_EQ(IntegerField(planned, "bytesOutsideRanges"), 16);
    EXPECT_FALSE(planned.contains("seconds"));
    EXPECT_FALSE(planned.contains("verified"));

    // What the load wrote of its own accord (kept bytes) is not the image's.
    result.done = Done(340, 100, 3, true);
    // Of the 340 bytes written 100 were kept ones, which leaves the 240 that the plan gave for the
    // image.
    const toml::table done = JsonFields(result);
    EXPECT_EQ(IntegerField(done, "bytes"), 240);
    EXPECT_EQ(IntegerField(done, "keptBytes"), 100);
    EXPECT_EQ(IntegerField(done, "unchangedSectors"), 3);
    EXPECT_EQ(IntegerField(done, "hostCalls"), 7);
    EXPECT_EQ(IntegerField(done, "erasedSectors"), 2);
    EXPECT_EQ(done["verified"].value_or(false), true);
    // The rate counts kept bytes too: 340 bytes in 0.5 s are 680 bytes a second, or 0.68 KB/s with
    // 1000 bytes to the KB. The image's 240 bytes alone would give 0.48.
    EXPECT_DOUBLE_EQ(done["rateKBps"].value_or(0.0), 0.68);
    EXPECT_EQ(IntegerField(done, "serialNumber"), 42);
}

TEST(LoadResultTest, EachKindOfLoadIsSummedUpWithItsNotesInOrder) {
    struct Case {
        const char* what;
        LoadResult result;
        std::string summary;
    };
    // Has bytes both outside the ranges and in OTP, to fix the order of those two notes. Done also
    // reports 2 erased sectors, which the summary of a verify must not mention.
    LoadResult verify = Planned(240, 16, 8);
    verify.bVerifyOnly = true;
    verify.done = Done(240, 0, 0, true);

    LoadResult program = Planned(240, 0, 8);
    program.done = Done(240, 0, 1, true);
    program.done->reset = tolflash::ResetDone{tolflash::Target::ResetMode::kRun, false};
    program.board.serial = tolflash::SerialWritten{42, 0x3F000, 0};
    // A patch that replaced no image bytes gets no note, so a.cal is absent from the summary and
    // b.cal, with 2, is named. The serial number is noted even though its own count is 0.
    program.board.vPatches = {{"0x3F010:a.cal", 0}, {"0x3F020:b.cal", 2}};

    LoadResult keeping = Planned(240, 0, 0);
    // With this flag the summary states the kept bytes even when there are 0; the program case
    // above, without it, says nothing of them.
    keeping.bKeepUnwritten = true;
    keeping.done = Done(240, 0, 0, false);
    keeping.done->reset = tolflash::ResetDone{tolflash::Target::ResetMode::kHalt, true};

    LoadResult dryRun = Planned(240, 0, 0);
    // No outcome is set here: the summary is the report's text as it stands, without figures from
    // the plan.
    dryRun.dryRun = tolflash::DryRunReport{"dry run: would write 240 bytes", {}};

    const Case cases[] = {
        {"verify", verify,
         "verified 240 bytes in 0.50 s (0.5 KB/s), 16 image bytes outside the ranges left out, 8 bytes of "
         "OTP "
         "data skipped (--otp programs them)"},
        {"program", program,
         "erased 2 sectors, programmed 240 bytes in 0.50 s (0.5 KB/s), 1 sector unchanged, verified, target "
         "reset; its core stays halted (a simulated core runs only for a debugger), 8 bytes of OTP data "
         "skipped (--otp programs them), serial 42 at 0x0003F000, patch 0x3F020:b.cal replaced 2 image "
         "bytes"},
        {"keeping", keeping,
         "erased 2 sectors, programmed 240 bytes (and 0 bytes kept) in 0.50 s (0.5 KB/s), not verified, "
         "target reset and halted"},
        {"dry run", dryRun, "dry run: would write 240 bytes"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SummaryText(test.result), test.summary) << test.what;
    }
}

}  // namespace
