// The memory map GDB gets of the identified device: its RAM, its erasable flash sectors as one flash entry
// per run of sectors of one size that follow each other without a gap (the sector size is the entry's erase
// block), and its OTP areas the same way when OTP programming is on. Everything else of the address space
// (correction bytes, registers, unused addresses) is left out.
#pragma once

#include <vector>

#include "flashkit/DeviceDescription.h"
#include "remote/MemoryMapXml.h"

namespace flashkit {

// In address order.
std::vector<remote::MemoryMapEntry> MemoryMapOf(const DeviceDescription& device, bool withOtp);

}  // namespace flashkit
