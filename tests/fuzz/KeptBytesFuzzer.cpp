// Records of kept bytes (--keep-unwritten on disk), read as the next run reads one it finds. A record is
// refused with KeptBytesRecordError and nothing else; a record that is taken has its runs in address order,
// apart and inside the address space, and writes back to the very bytes it was read from, so that no two
// files restore the same bytes and a damaged file is never taken as another record.
#include <cstdint>

#include "FuzzCheck.h"
#include "flashkit/KeptBytesRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flashkit::KeptBytesRecord record;
    try {
        record = flashkit::DecodeKeptBytes(image::ByteView(data, size));
    } catch (const flashkit::KeptBytesRecordError&) {
        return 0;
    }
    uint64_t end = 0;
    for (const image::ImageBlock& run : record.vRuns) {
        FUZZ_CHECK(!run.vBytes.empty() && run.uiAddress >= end && run.End() <= (uint64_t{1} << 32),
                   "a taken record's runs are empty, overlap or leave the address space");
        end = run.End();
    }
    const std::vector<uint8_t> written = flashkit::EncodeKeptBytes(record);
    FUZZ_CHECK(written == std::vector<uint8_t>(data, data + size),
               "a taken record does not write back the same");
    return 0;
}
