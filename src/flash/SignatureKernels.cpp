// Which signature kernels this processor runs, the fastest of them, and running one by its name.
#include "flash/SignatureKernels.h"

namespace {

// Ordered from slowest to fastest: SupportedSignatureKernels keeps this order and
// FastestSignatureKernel takes the last entry, so a new kernel belongs at the place its speed
// gives it.
constexpr SignatureKernel kKernels[] = {SignatureKernel::kPortable, SignatureKernel::kAvx2,
                                        SignatureKernel::kClmul256, SignatureKernel::kClmul512};

#if defined(TOLVARIC_SIGNATURE_X86_KERNELS)
// The processor's answer, which also says whether the system saves the registers the instructions use. The
// folding kernels finish their last words with the AVX2 lanes, so they need AVX2 too.
bool ProcessorRuns(SignatureKernel kernel) {
    // __builtin_cpu_supports reads data that this call fills in; calling it here covers use during
    // early start-up, and repeating it does no harm.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    const bool folding = avx2 && __builtin_cpu_supports("vpclmulqdq") != 0;
    switch (kernel) {
        case SignatureKernel::kPortable:
            return true;
        case SignatureKernel::kAvx2:
            return avx2;
        case SignatureKernel::kClmul256:
            return folding;
        case SignatureKernel::kClmul512:
            // The 512-bit kernel needs both AVX-512 subsets on top of the folding requirements, so
            // a processor that runs it also runs the other three.
            return folding && __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512bw") != 0;
    }
    return false;
}
#else
bool ProcessorRuns(SignatureKernel kernel) {
    return kernel == SignatureKernel::kPortable;
}
#endif

}  // namespace

std::vector<SignatureKernel> SupportedSignatureKernels() {
    std::vector<SignatureKernel> kernels;
    for (const SignatureKernel kernel : kKernels) {
        if (ProcessorRuns(kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

SignatureKernel FastestSignatureKernel() {
    // back() needs a non-empty list, which holds because ProcessorRuns accepts kPortable in both
    // builds. The static makes the processor query happen once, on the first call, even with
    // several threads.
    static const SignatureKernel fastest = SupportedSignatureKernels().back();
    return fastest;
}

const char* SignatureKernelName(SignatureKernel kernel) {
    switch (kernel) {
        case SignatureKernel::kPortable:
            return "portable";
        case SignatureKernel::kAvx2:
            return "avx2-lanes";
        case SignatureKernel::kClmul256:
            return "vpclmulqdq-256";
        case SignatureKernel::kClmul512:
            return "vpclmulqdq-512";
    }
    return "unknown";
}

// Does not ask ProcessorRuns again: a vector kernel the processor lacks would stop on an illegal
// instruction, so the caller picks from the supported list.
uint32_t RunSignatureKernel(SignatureKernel kernel, const unsigned char* data, uint32_t words,
                            bool bigEndian) {
    switch (kernel) {
#if defined(TOLVARIC_SIGNATURE_X86_KERNELS)
        case SignatureKernel::kAvx2:
            // Seed 0 gives the same starting register as the other kernels.
            return Avx2Signature(data, words, bigEndian, 0);
        case SignatureKernel::kClmul256:
            return Clmul256Signature(data, words, bigEndian);
        case SignatureKernel::kClmul512:
            return Clmul512Signature(data, words, bigEndian);
#endif
        // Takes kPortable and, in a build without the vector kernels, every other value too.
        default:
            return PortableSignature(data, words, bigEndian);
    }
}
