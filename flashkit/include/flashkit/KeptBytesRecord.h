// What a load with --keep-unwritten keeps on disk from before its erase until it has programmed the kept
// bytes back, so that a run cut short in between (a power cut, a kill) does not lose them: the target it is
// for, which load it belongs to (a digest of the image bytes the load writes, and the image's name for
// messages), and the kept bytes as runs.
//
// The file: the magic "TOLKEPT\n", a 32-bit format version (1), the 64-bit load digest, the target's name and
// the image's name (each a 32-bit length and its bytes), the 32-bit number of runs, each run as its 32-bit
// address, 32-bit length and bytes, and a 64-bit FNV-1a checksum of everything before it; every number
// little-endian.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/ByteView.h"
#include "image/Image.h"

namespace flashkit {

struct KeptBytesRecord {
    std::string sTarget;
    std::string sImage;
    uint64_t ullLoadDigest = 0;
    std::vector<image::ImageBlock>
        vRuns;  // in address order, not overlapping, inside the 32-bit address space
};

// A file that is not a record of kept bytes, or one that is damaged; the text says which and why.
class KeptBytesRecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The digest of the bytes a load writes, as runs: which load a record belongs to.
uint64_t LoadDigest(const std::vector<image::ImageBlock>& runs);

std::vector<uint8_t> EncodeKeptBytes(const KeptBytesRecord& record);
// Throws KeptBytesRecordError for bytes that are not a whole, undamaged record.
KeptBytesRecord DecodeKeptBytes(image::ByteView bytes);

}  // namespace flashkit
