// The kernels that compute the flash signature of whole 32-bit words, and the choice among them at run time.
// Every kernel gives the serial register's value bit for bit; they differ in speed and in the instructions
// they need.
#pragma once

#include <cstdint>
#include <vector>

// The vector kernels need GCC 8 or clang (target attributes naming VPCLMULQDQ) on x86-64; elsewhere only the
// portable kernel is built.
#if defined(__x86_64__) && (defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 8))
#define TOLVARIC_SIGNATURE_X86_KERNELS 1
#endif

enum class SignatureKernel {
    kPortable,  // plain C++, every processor
    kAvx2,      // AVX2: eight lanes of the register in one 256-bit register, eight stretches side by side
    kClmul256,  // AVX2 and VPCLMULQDQ: carry-less folding in 256-bit registers
    kClmul512,  // AVX-512 (F, BW), VPCLMULQDQ and AVX2: carry-less folding in 512-bit registers
};

// Every kernel that this build has and this processor runs, slowest first: the portable one always.
std::vector<SignatureKernel> SupportedSignatureKernels();
// The last of SupportedSignatureKernels(), determined once.
SignatureKernel FastestSignatureKernel();
const char* SignatureKernelName(SignatureKernel kernel);
// The register after `words` words from data (seed 0), each read in the given byte order, computed by kernel,
// which must be one of SupportedSignatureKernels().
uint32_t RunSignatureKernel(SignatureKernel kernel, const unsigned char* data, uint32_t words,
                            bool bigEndian);

// The kernels themselves, one file each.
uint32_t PortableSignature(const unsigned char* data, uint32_t words, bool bigEndian);
#if defined(TOLVARIC_SIGNATURE_X86_KERNELS)
// Starts from seed instead of 0: the folding kernels finish their last words with it.
uint32_t Avx2Signature(const unsigned char* data, uint32_t words, bool bigEndian, uint32_t seed);
uint32_t Clmul256Signature(const unsigned char* data, uint32_t words, bool bigEndian);
uint32_t Clmul512Signature(const unsigned char* data, uint32_t words, bool bigEndian);
#endif
