// The flash signature that "fverifyw.alg" computes on the target: a 32-bit shift register with feedback from
// bit 31 into bits 22, 2, 1 and 0 (x^32 + x^22 + x^2 + x + 1), seed 0, one data word folded in per step. The
// words are taken in the target's byte order so that each has the value the target reads from its flash. The
// fastest kernel the processor runs computes it (flash/SignatureKernels.h); every kernel gives the same
// value.
#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "flash/SignatureKernels.h"

uint32_t FlashTolvaric::CalculatePSA(const unsigned char* data, int32_t length) const {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::CalculatePSA(%p,0x%08X)", static_cast<const void*>(data),
                   static_cast<uint32_t>(length));
    // A trailing remainder of 1 to 3 bytes is no part of the signature; a negative length gives no word.
    const uint32_t words = length > 0 ? static_cast<uint32_t>(length) / 4 : 0;
    const uint32_t signature = RunSignatureKernel(FastestSignatureKernel(), data, words, m_bBigEndian);
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::CalculatePSA() = 0x%08X", signature);
    return signature;
}
