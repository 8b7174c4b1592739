// The readers of Intel HEX and Motorola S-record images: what well-formed files hold, files that may be cut
// short, malformed records refused by file and line, and images that another tool made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageFixture.h"
#include "TempDirectory.h"
#include "ToolRunner.h"
#include "common/TextFormat.h"

namespace {

using image::ImageBlock;
using image_test::BytesOf;
using image_test::RequestFor;

// File names are appended to this as they are, so the build has to define it with a trailing
// slash.
const std::string kExamples = TOLVARIC_EXAMPLE_IMAGES;

// Each pass goes on one past the line feed it found, so the cut keeps that line feed and falls
// between two records, not inside one. The text must hold at least count line feeds.
std::string FirstLines(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t line = 0; line < count; ++line) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(0, end);
}

TEST(RecordImageTest, WellFormedFilesGiveTheirBlocksWithoutWarnings) {
    test_support::TempDirectory directory;
    struct Case {
        const char* file;
        const char* text;
        std::vector<image::ImageBlock> blocks;
    };
    // Blocks are expected by rising address, whatever their order in the file, and records that
    // touch make one block: in records.s37 four bytes at 0x1000 and two at 0x1004 give six at
    // 0x1000. In linear.hex the upper half F020 puts address 0 at 0xF0200000 until the next type
    // 04 record sets it back; in segments.hex segment 0x1000, shifted left by 4, plus 0xFFFE gives
    // 0x1FFFE. In counted.s28 a count in mid-file covers the data records before it: first 1, at
    // the end 2.
    const Case cases[] = {
        {"linear.hex",
         ":02000004F020EA\n:0400000001020304F2\n:020000040000FA\n:0400100005060708D2\n:00000001FF\n",
         {{0x10, {5, 6, 7, 8}}, {0xF0200000, {1, 2, 3, 4}}}},
        // CR-LF line ends, blank lines, blanks at a line's end and lowercase digits.
        {"dos.hex",
         ":0400000001020304F2\r\n\r\n  \r\n:0400040005060708de \r\n:00000001ff\r\n",
         {{0, {1, 2, 3, 4, 5, 6, 7, 8}}}},
        // Segment addressing; start address records carry nothing to program; a record's bytes run on across
        // a 64 KiB boundary.
        {"segments.hex",
         ":020000021000EC\n:0400000300000100F8\n:04FFFE0001020304F5\n:0400000500000100F6\n:00000001FF\n",
         {{0x1FFFE, {1, 2, 3, 4}}}},
        {"top.hex",
         ":02000004FFFFFC\n:10FFF0000102030405060708090A0B0C0D0E0F1079\n:00000001FF\n",
         {{0xFFFFFFF0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}}},
        {"records.s37",
         "S0060000686472BB\nS309000010000A0B0C0DB8\nS307000010040E0FC7\nS3060000200011C8\nS70500000000FA\n",
         {{0x1000, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF}}, {0x2000, {0x11}}}},
        // Count records of 2, 3 and 4 bytes; no header.
        {"counted.s28",
         "S20801FFFE01020304EF\nS5030001FB\nS604000001FA\nS1040012CC1D\nS50500000002F8\nS804000000FB\n",
         {{0x12, {0xCC}}, {0x1FFFE, {1, 2, 3, 4}}}},
        {"top.s37", "S309FFFFFFFC01020304F3\nS70500000000FA\n", {{0xFFFFFFFC, {1, 2, 3, 4}}}},
        // Content decides over a misleading extension for the text formats.
        {"srecord.txt", "\nS1050010AABB85\nS9030000FC\n", {{0x10, {0xAA, 0xBB}}}},
    };
    for (const Case& c : cases) {
        directory.WriteFile(c.file, c.text);
        const image::Image image = image::LoadImage(RequestFor(directory.Path() + c.file));
        image_test::ExpectBlocks(image, c.blocks, c.file);
        // The message is built only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(image.Warnings().empty()) << c.file << ": " << image.Warnings().front();
    }
}

TEST(RecordImageTest, AFileThatMayBeCutShortIsRefusedOrWhenAllowedTakenWithAWarning) {
    test_support::TempDirectory directory;
    const std::vector<uint8_t> binary = BytesOf(cli_test::ReadWholeFile(kExamples + "blinky.bin"));
    // Both cut files stop after the same 0x50 bytes from address 0, so one slice of the binary
    // checks both readers.
    const std::vector<uint8_t> first0x50(binary.begin(), binary.begin() + 0x50);
    directory.WriteFile("half.hex", FirstLines(cli_test::ReadWholeFile(kExamples + "blinky.hex"), 5));
    directory.WriteFile("half.srec", FirstLines(cli_test::ReadWholeFile(kExamples + "blinky.srec"), 6));
    // This file has its S9 record and is doubted all the same: a proper end does not make up for a
    // count that disagrees with the data records.
    directory.WriteFile("count.s19", "S1050010AABB85\nS1040012CC1D\nS5030003F9\nS9030000FC\n");
    struct Case {
        const char* file;
        std::string what;
        std::vector<image::ImageBlock> blocks;
    };
    const Case cases[] = {
        {"half.hex",
         "5: the file ends without an end-of-file record, so it may be cut short",
         {{0, first0x50}}},
        {"half.srec",
         "6: the file ends without a termination record (S7, S8 or S9) or a count record (S5, S6), so it may "
         "be cut short",
         {{0, first0x50}}},
        {"count.s19",
         "3: the count record says 3 data records, the file has 2 before it",
         {{0x10, {0xAA, 0xBB, 0xCC}}}},
    };
    for (const Case& c : cases) {
        const std::string path = directory.Path() + c.file;
        const image_test::Refusal refusal = image_test::RefusalOf(RequestFor(path));
        EXPECT_EQ(refusal.code, toolkit::ExitCode::kInputError) << c.file;
        // Refusal and warning share one text; the refusal adds the option that lets the file
        // through.
        EXPECT_EQ(refusal.sMessage, path + ": " + c.what + "; --allow-incomplete loads it all the same");

        const image::Image image = image::LoadImage(RequestFor(path, true));
        image_test::ExpectBlocks(image, c.blocks, c.file);
        EXPECT_EQ(image.Warnings(), std::vector<std::string>{path + ": " + c.what});
    }
}

// An S-record line of `type` over `payload` (address, then data), with its count and checksum.
std::string Srecord(char type, const std::vector<uint8_t>& payload) {
    std::string line = std::string("S") + type;
    // The count covers the checksum byte too, hence the 1, and is itself part of the sum. For type
    // 5 and payload 00 01 the count is 3, the sum 3 + 0 + 1 = 4 and its complement FB, so the line
    // is S5030001FB. With two digits for the count, a payload may have at most 254 bytes.
    unsigned sum = static_cast<unsigned>(payload.size() + 1);
    line += FormatText("%02X", sum);
    for (const uint8_t byte : payload) {
        line += FormatText("%02X", byte);
        sum += byte;
    }
    // Without the mask the complement would print with all the digits of an unsigned, not two.
    return line + FormatText("%02X\n", ~sum & 0xFFu);
}

// A count field holds the number of data records cut to its width: after 0x10001 data records a two-byte
// count says 1, a three-byte count 0x10001, and a file that ends with either is whole.
TEST(RecordImageTest, ACountRecordCountsTheDataRecordsCutToItsWidth) {
    test_support::TempDirectory directory;
    constexpr uint32_t kRecords = 0x10001;
    std::string data;
    std::vector<uint8_t> bytes;
    for (uint32_t index = 0; index < kRecords; ++index) {
        // Two bytes a record leave no gap, so all the data is one block from 0. The last address
        // is 0x20000, past 16 bits, so the records are S2 with three address bytes.
        const uint32_t address = index * 2;
        bytes.insert(bytes.end(), {static_cast<uint8_t>(index), 0x5A});
        data += Srecord('2', {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address), static_cast<uint8_t>(index), 0x5A});
    }
    struct Case {
        const char* file;
        std::string count;
        const char* refusal;  // empty: the file is whole
    };
    const Case cases[] = {
        {"short.s28", Srecord('5', {0x00, 0x01}), ""},
        {"wide.s28", Srecord('6', {0x01, 0x00, 0x01}), ""},
        {"wrong.s28", Srecord('5', {0x00, 0x02}),
         "65538: the count record says 2 data records, the file has 65537 before it"},
    };
    for (const Case& c : cases) {
        directory.WriteFile(c.file, data + c.count);
        const std::string path = directory.Path() + c.file;
        if (*c.refusal != '\0') {
            EXPECT_EQ(image_test::RefusalOf(RequestFor(path)).sMessage,
                      path + ": " + c.refusal + "; --allow-incomplete loads it all the same");
            continue;
        }
        const image::Image image = image::LoadImage(RequestFor(path));
        image_test::ExpectBlocks(image, {{0, bytes}}, c.file);
        EXPECT_TRUE(image.Warnings().empty()) << c.file;
    }
}

TEST(RecordImageTest, WhatFollowsTheEndRecordIsLeftOutWithAWarning) {
    test_support::TempDirectory directory;
    struct Case {
        const char* file;
        const char* text;
        image::ImageBlock block;
        std::string warning;
    };
    const Case cases[] = {
        {"after.hex", ":0400000001020304F2\n:00000001FF\n\n:0400100005060708D2\n",
         image::ImageBlock{0, std::vector<uint8_t>{1, 2, 3, 4}},
         "4: ignoring what follows the end-of-file record"},
        {"after.s19", "S1050010AABB85\nS9030000FC\n\x1A",
         image::ImageBlock{0x10, std::vector<uint8_t>{0xAA, 0xBB}},
         "3: ignoring what follows the termination record"},
    };
    for (const Case& c : cases) {
        directory.WriteFile(c.file, c.text);
        const std::string path = directory.Path() + c.file;
        const image::Image image = image::LoadImage(RequestFor(path));
        image_test::ExpectBlocks(image, {c.block}, c.file);
        EXPECT_EQ(image.Warnings(), std::vector<std::string>{path + ": " + c.warning});
    }
}

TEST(RecordImageTest, MalformedRecordsAreRefusedByFileAndLine) {
    test_support::TempDirectory directory;
    struct Case {
        const char* file;
        const char* text;
        std::string what;
    };
    // The rows about an unknown type, a field's width or data past the top carry a matching
    // checksum, so it is not the checksum that gets them refused. In checksum.hex the second
    // record's bytes add up to 2E, and 100 - 2E = D2. Columns count from 1 with the mark included,
    // which puts the G of digit.hex in column 13. In past.hex 16 bytes start at 0xFFFFFFF8, where
    // only 8 fit.
    const Case cases[] = {
        {"checksum.hex", ":0400000001020304F2\n:0400100005060708D3\n:00000001FF\n",
         "2: checksum mismatch: the record has D3, its bytes need D2"},
        {"digit.hex", ":0400000001020304F2\n:04001000050G0708D2\n", "2: 'G' in column 13 is not a hex digit"},
        {"control.hex", ":0400000001020304F2\x01\n", "1: byte 0x01 in column 20 is not a hex digit"},
        {"odd.hex", ":0400000001020304F\n", "1: the record has an odd number of hex digits"},
        {"length.hex", ":0500000001020304F1\n", "1: the length field says 5 data bytes, the record holds 4"},
        {"short.hex", ":000000\n", "1: the record is too short"},
        {"type.hex", ":00000006FA\n", "1: unknown record type 06"},
        {"extended.hex", ":03000004000100F8\n", "1: a type 04 record holds 2 data bytes, not 3"},
        {"mark.hex", ":0400000001020304F2\n; a comment\n", "2: a record starts with ':', not ';'"},
        {"past.hex", ":02000004FFFFFC\n:10FFF8000102030405060708090A0B0C0D0E0F1071\n:00000001FF\n",
         "2: the record's data at 0xFFFFFFF8 runs past 0xFFFFFFFF"},
        {"checksum.s19", "S1050010AABB86\nS9030000FC\n",
         "1: checksum mismatch: the record has 86, its bytes need 85"},
        {"digit.s19", "S1050010AAXB85\n", "1: 'X' in column 11 is not a hex digit"},
        {"odd.s19", "S1050010AABB8\n", "1: the record has an odd number of hex digits"},
        {"count.s19", "S1060010AABB85\n", "1: the count field says 6 bytes, the record holds 5"},
        {"type.s19", "S4050010AABB85\n", "1: unknown record type S4"},
        {"typechar.s19", "SX050010AABB85\n", "1: 'X' in column 2 is not a record type"},
        {"mark.s19", "S1050010AABB85\ns9030000FC\n", "2: a record starts with 'S', not 's'"},
        {"address.s37", "S304000010EB\n", "1: an S3 record holds at least 4 address bytes, not 3"},
        {"countwidth.s19", "S6030002FA\n", "1: an S6 record holds 3 to 4 count bytes, not 2"},
        {"past.s37", "S30AFFFFFFFC0102030405ED\nS70500000000FA\n",
         "1: the record's data at 0xFFFFFFFC runs past 0xFFFFFFFF"},
    };
    for (const Case& c : cases) {
        directory.WriteFile(c.file, c.text);
        const std::string path = directory.Path() + c.file;
        // Incomplete files are allowed here, and that leave covers a missing end, not a broken
        // record. Several of these texts have no end record either; the malformed record is what
        // must be reported.
        const image_test::Refusal refusal = image_test::RefusalOf(RequestFor(path, true));
        EXPECT_EQ(refusal.code, toolkit::ExitCode::kInputError) << c.file;
        EXPECT_EQ(refusal.sMessage, path + ": " + c.what);
    }
}

// srec_cat writes a termination record only for an image with a start address; without one its files end with
// the data count record.
TEST(RecordImageTest, ImagesMadeBySrecCatGiveBackTheBytesTheyWereMadeFrom) {
    test_support::TempDirectory directory;
    std::string first;
    // 7 is odd, so index * 7 + 3 takes each of the 256 byte values once, line feed and 0 among
    // them.
    for (int index = 0; index < 0x100; ++index) {
        first += static_cast<char>(index * 7 + 3);
    }
    const std::string second = "a short block that ends at the top";
    directory.WriteFile("first.bin", first);
    directory.WriteFile("second.bin", second);
    struct Case {
        const char* file;
        const char* format;
        uint32_t firstAddress;
        uint32_t secondAddress;
        bool startAddress = true;
    };
    // The second block has 34 bytes, so it starts at 0xFFFFFFDE and its last byte lies at
    // 0xFFFFFFFF.
    const uint32_t top = static_cast<uint32_t>(0x100000000 - second.size());
    // The addresses keep to what each format reaches: below 0x10000 with two address bytes, below
    // 0x1000000 with three in S-records, below 1 MiB with segments. A first block at 0x0001FF80
    // runs to 0x0002007F, across a 64 KiB boundary. plain.s37 has its count switched off and rests
    // on its termination record; the two counted files rest on their count.
    const Case cases[] = {
        {"linear.hex", "-intel", 0x0001FF80, top},
        {"segmented.hex", "-intel -address-length=3", 0x0001FF80, 0x000E0011},
        {"sixteen.hex", "-intel -address-length=2", 0x1000, 0xF011},
        {"header.s19", "-motorola -address-length=2", 0x1000, 0xF011},
        {"plain.s28", "-motorola -address-length=3 -disable=header", 0x0001FF80, 0x00E00011},
        {"header.s28", "-motorola -address-length=3", 0x0001FF80, 0x00E00011},
        {"plain.s37", "-motorola -address-length=4 -disable=header -disable=data-count", 0x0001FF80, top},
        {"header.s37", "-motorola -address-length=4", 0x08000000, top},
        {"counted.s19", "-motorola -address-length=2", 0x1000, 0xF011, false},
        {"counted.s37", "-motorola -address-length=4", 0x08000000, top, false},
    };
    for (const Case& c : cases) {
        // The shell changes into the directory first, so srec_cat takes bare file names, and
        // through the && a failed cd fails the command too. Addresses are passed in decimal.
        const std::string command =
            "cd '" + directory.Path() + "' && srec_cat first.bin -binary -offset " +
            std::to_string(c.firstAddress) + " second.bin -binary -offset " +
            std::to_string(c.secondAddress) +
            (c.startAddress ? " -execution-start-address=" + std::to_string(c.firstAddress) : std::string()) +
            " -o " + c.file + " " + c.format;
        // srec_cat must be on the path; without its output there is nothing to load, so the test
        // stops.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const image::Image image = image::LoadImage(RequestFor(directory.Path() + c.file));
        image_test::ExpectBlocks(
            image, {{c.firstAddress, BytesOf(first)}, {c.secondAddress, BytesOf(second)}}, c.file);
        EXPECT_TRUE(image.Warnings().empty()) << c.file;
    }
}

}  // namespace
