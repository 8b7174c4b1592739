// The flash algorithm programs the plug-in has a host load, by file name: each lies in the device's
// algorithm library directory (libraries/<library>/) of the configuration tree.
#pragma once

namespace tolvaric {

constexpr const char* kInitCodeAlgorithm = "InitRuncode.alg";     // the device's init code, when it has any
constexpr const char* kPllAlgorithm = "wr_pll.alg";               // every initialization
constexpr const char* kEraseAlgorithm = "erasew.alg";             // one run per erased sector
constexpr const char* kBlankCheckAlgorithm = "blankw.alg";        // one run per blank-checked range
constexpr const char* kProgramAlgorithm = "progw.alg";            // one run per chunk of flash data
constexpr const char* kOtpProgramAlgorithm = "otpprogw.alg";      // one run per chunk of OTP data
constexpr const char* kVerifyAlgorithm = "verifyw.alg";           // byte by byte, against a copy in RAM
constexpr const char* kFastVerifyAlgorithm = "fverifyw.alg";      // by signature
constexpr const char* kStartDeviceAlgorithm = "StartDevice.alg";  // profiling: the profiling clock
constexpr const char* kProfileAlgorithm = "ProfDevice.alg";       // profiling: one run per sector

}  // namespace tolvaric
