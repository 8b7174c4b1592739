// The two ways the flash signature of whole 32-bit words is computed; both give the serial register's value.
#pragma once

#include <cstdint>

// Plain C++ for every processor.
uint32_t PortableSignature(const unsigned char* data, uint32_t words, bool bigEndian);
// The fastest kernel the processor offers (AVX2 where present), else the portable one.
uint32_t FastestSignature(const unsigned char* data, uint32_t words, bool bigEndian);
