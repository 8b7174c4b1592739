// Programming one block that lies within one flash bank: the programming algorithm runs once per chunk, each
// chunk copied into the RAM left above the algorithm's stack, and every chunk is checked by the verification
// the user chose. Chunks are taken straight from the caller's data; only a head word or the padding of the
// last chunk is assembled here from bytes read back from the flash.
#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "boundary/FlashTolvaric.h"
#include "boundary/Trace.h"
#include "common/TextFormat.h"
#include "config/AddressArea.h"
#include "config/DecimalNumber.h"
#include "tolvaric/AlgorithmFiles.h"
#include "tolvaric/AlgorithmStatus.h"
#include "tolvaric/PropertyNames.h"

namespace {

constexpr uint32_t kWordSize = 4;
constexpr uint32_t kParameterBlockLength = 7 * kWordSize;
// Chunks up to this length are verified byte-wise even under "Fast Verify".
constexpr uint32_t kLargestByteVerifiedChunk = 768;
// A failing chunk that reaches this address under automatic ECC gets the note about 64-bit alignment.
constexpr uint64_t kAutoEccNoteAddress = 8;

constexpr const char* kOtpSkippedNote =
    "Note: OTP section was skipped because the \"Enable Programming to OTP Memory\" option is off.";
constexpr const char* kHeadWordFailure = "Algorithm indicated it failed to flash the data";
constexpr const char* kChunkFailure = "Flash algorithm returned an error during Flash programming";
constexpr const char* kAutoEccChunkFailure =
    "Flash algorithm returned an error during Flash programming. Note: Auto ECC generation is on, please "
    "make "
    "sure that the data sections are 64-bit memory aligned in your linker file; alternately, turn off Auto "
    "ECC "
    "generation in the On-Chip Flash settings";

enum class VerifyMode { kNone, kByteCompare, kSignature };

VerifyMode ParseVerifyMode(const std::string& setting) {
    if (setting == tolvaric::kByteVerification) {
        return VerifyMode::kByteCompare;
    }
    return setting == tolvaric::kFastVerification ? VerifyMode::kSignature : VerifyMode::kNone;
}

// One chunk as it goes to the target: data bytes (the caller's, or an assembled head word) followed by the
// padding bytes read from the flash behind the data's end.
struct Chunk {
    uint32_t uiAddress = 0;
    const unsigned char* pData = nullptr;
    uint32_t uiDataLength = 0;
    std::array<unsigned char, kWordSize> padding{};
    uint32_t uiPadLength = 0;

    uint32_t Length() const { return uiDataLength + uiPadLength; }
};

// What one step of the chunk loop did.
struct StepResult {
    uint32_t uiLength;  // how far the loop advances
    bool bVerified;     // a verification algorithm replaced the programming algorithm in RAM
};

// The state of one Program call once its algorithm is loaded.
class ProgramCall {
  public:
    ProgramCall(FlashTolvaric& device, std::string file, uint16_t page, bool verifyOnly)
        : m_device(device), m_sFile(std::move(file)), m_usPage(page), m_bVerifyOnly(verifyOnly) {}

    // Bank, settings, optional blank check, the one load with its version check and the algorithm's symbols.
    void Prepare(uint32_t address, int32_t length);
    // The chunk loop, with bit 0 of the DAP register set for its duration when the device asks for it.
    void ProgramChunks(const unsigned char* data, uint32_t address, int32_t length);

  private:
    std::optional<RegisterRestoreGuard> EnableDap();
    StepResult HeadWordStep(const unsigned char* data, uint32_t address, int32_t left);
    StepResult AlignedChunkStep(const unsigned char* data, uint32_t address, int32_t left);
    unsigned char ReadFlashByte(uint32_t address);
    void ProgramChunk(const Chunk& chunk, const char* failureText);
    void WriteChunkToBuffer(const Chunk& chunk);
    bool VerifyChunk(const Chunk& chunk);
    uint32_t ChunkSignature(const Chunk& chunk) const;
    const char* AlignedChunkFailureText(const Chunk& chunk) const;
    void RestartAlgorithm(bool reload);

    FlashTolvaric& m_device;
    const std::string m_sFile;
    const uint16_t m_usPage;
    const bool m_bVerifyOnly;
    VerifyMode m_verifyMode = VerifyMode::kNone;
    uint32_t m_uiClock = 0;
    uint32_t m_uiControlRegister = 0;
    uint32_t m_uiBankNumber = 0;
    uint32_t m_uiEntryPc = 0;
    uint32_t m_uiBufferAddress = 0;
    uint32_t m_uiParameterBlock = 0;
    int32_t m_iLargestChunk = 0;
    std::optional<uint32_t> m_autoEccFlag;  // address of "useAutoEccGeneration" while automatic ECC is on
};

void ProgramCall::Prepare(uint32_t address, int32_t length) {
    const FlashBank& bank = m_device.LookUpBankInfo(address);
    m_uiBankNumber = ParseUnsignedDecimal(bank.sNumber);
    m_uiControlRegister = bank.uiControlRegister;
    m_uiClock = m_device.m_uiPllFrequency >> 1;
    m_verifyMode = ParseVerifyMode(m_device.GetStringProperty(tolvaric::kFlashVerifySetting));
    if (!m_bVerifyOnly && m_device.GetBoolProperty(tolvaric::kFlashBlankCheckToggle)) {
        m_device.BlankCheckByMemoryRange(address, static_cast<uint32_t>(length), m_uiControlRegister,
                                         m_uiBankNumber);
    }
    m_device.LoadAlgorithm(m_sFile);
    m_device.CheckApiVersion();
    if (!m_bVerifyOnly && m_device.GetBoolPropertyOr(tolvaric::kFlashAutoECCSetting, false)) {
        m_autoEccFlag = m_device.GetSymbolAddress("useAutoEccGeneration");
        m_device.WriteTargetWord(*m_autoEccFlag, 1, m_usPage);
    }
    m_uiEntryPc = m_device.ReadTargetRegister(kProgramCounterId);
    const uint32_t stackSize = m_device.GetSymbolAddress("_STACK_SIZE");
    const uint32_t stackBottom = m_device.GetSymbolArea("__stack", "The stack", stackSize);
    const uint64_t buffer = (uint64_t{stackBottom} + stackSize + (kWordSize - 1)) & ~uint64_t{kWordSize - 1};
    m_uiBufferAddress = static_cast<uint32_t>(buffer);
    const RamInfo& ram = m_device.m_Ram;
    m_iLargestChunk = static_cast<int32_t>(ram.uiStartAddress + ram.uiLength - m_uiBufferAddress);
    m_uiParameterBlock = m_device.GetSymbolArea("_pbuff", "The parameter block", kParameterBlockLength);
    // The buffer holds at least one word and at most the largest chunk.
    CheckAreaFits("The programming buffer behind \"__stack\" + \"_STACK_SIZE\"", buffer,
                  std::max<int64_t>(m_iLargestChunk, kWordSize));
    if (m_iLargestChunk <= 0) {
        throw std::runtime_error(
            FormatText("The RAM at 0x%08X of length 0x%08X ends at or below the programming buffer address "
                       "0x%08X, which "
                       "leaves no room for the data to program",
                       ram.uiStartAddress, ram.uiLength, m_uiBufferAddress));
    }
}

std::optional<RegisterRestoreGuard> ProgramCall::EnableDap() {
    std::optional<RegisterRestoreGuard> saved;
    if (m_bVerifyOnly || !m_device.m_bUseDAP) {
        return saved;
    }
    saved.emplace(m_device.SaveRegister(kDapRegisterId));
    const uint64_t value = saved->Change().ullValue;
    if ((value & 1) == 0) {
        m_device.WriteTargetRegister(kDapRegisterId, value | 1);
    }
    return saved;
}

void ProgramCall::ProgramChunks(const unsigned char* data, uint32_t address, int32_t length) {
    std::optional<RegisterRestoreGuard> dap = EnableDap();
    uint32_t current = address;
    uint32_t offset = 0;
    int32_t left = length;
    while (left > 0) {
        const StepResult step = current % kWordSize != 0 ? HeadWordStep(data + offset, current, left)
                                                         : AlignedChunkStep(data + offset, current, left);
        current += step.uiLength;
        offset += step.uiLength;
        left -= static_cast<int32_t>(step.uiLength);
        if (left > 0) {
            RestartAlgorithm(step.bVerified);
        }
    }
    if (dap) {
        dap->Release();
    }
}

// The word holding an unaligned start: flash bytes below the address, the data bytes that fit, and flash
// bytes above the data's end when the data ends inside the word.
StepResult ProgramCall::HeadWordStep(const unsigned char* data, uint32_t address, int32_t left) {
    const uint32_t below = address % kWordSize;
    const uint32_t wordAddress = address - below;
    const uint32_t consumed = std::min(kWordSize - below, static_cast<uint32_t>(left));
    std::array<unsigned char, kWordSize> word{};
    for (uint32_t i = 0; i < below; ++i) {
        word[i] = ReadFlashByte(wordAddress + i);
    }
    std::copy(data, data + consumed, word.begin() + below);
    for (uint32_t i = below + consumed; i < kWordSize; ++i) {
        word[i] = ReadFlashByte(wordAddress + i);
    }
    Chunk chunk;
    chunk.uiAddress = wordAddress;
    chunk.pData = word.data();
    chunk.uiDataLength = kWordSize;
    if (!m_bVerifyOnly) {
        ProgramChunk(chunk, kHeadWordFailure);
    }
    return {consumed, VerifyChunk(chunk)};
}

// A chunk at an aligned address: the largest chunk, or the rest of the data padded with the flash bytes
// behind it to a whole number of words.
StepResult ProgramCall::AlignedChunkStep(const unsigned char* data, uint32_t address, int32_t left) {
    Chunk chunk;
    chunk.uiAddress = address;
    chunk.pData = data;
    if (left > m_iLargestChunk) {
        chunk.uiDataLength = static_cast<uint32_t>(m_iLargestChunk);
    } else {
        chunk.uiDataLength = static_cast<uint32_t>(left);
        chunk.uiPadLength = (kWordSize - chunk.uiDataLength % kWordSize) % kWordSize;
        if (chunk.uiPadLength != 0) {
            m_device.ReadTargetMemory(chunk.padding.data(), chunk.uiPadLength, address + chunk.uiDataLength,
                                      m_usPage, 1);
        }
    }
    if (!m_bVerifyOnly) {
        ProgramChunk(chunk, AlignedChunkFailureText(chunk));
    }
    return {chunk.Length(), VerifyChunk(chunk)};
}

unsigned char ProgramCall::ReadFlashByte(uint32_t address) {
    unsigned char byte = 0;
    m_device.ReadTargetMemory(&byte, 1, address, m_usPage, 1);
    return byte;
}

void ProgramCall::ProgramChunk(const Chunk& chunk, const char* failureText) {
    // Parameter block words by index, in the order the algorithm expects them to be written.
    const std::pair<uint32_t, uint32_t> words[] = {
        {1, TOLVARIC_STATUS_BUSY}, {2, chunk.uiAddress},     {3, chunk.Length()}, {6, m_uiClock},
        {0, m_uiBufferAddress},    {4, m_uiControlRegister}, {5, m_uiBankNumber},
    };
    for (const auto& [index, value] : words) {
        m_device.WriteTargetWord(m_uiParameterBlock + kWordSize * index, value, m_usPage);
    }
    WriteChunkToBuffer(chunk);
    m_device.RunToExitBreakpoint();
    if (m_device.ReadStatusWord(m_device.GetSymbolAddress("_pstatus"), m_usPage) != TOLVARIC_STATUS_DONE) {
        throw std::runtime_error(failureText);
    }
}

void ProgramCall::WriteChunkToBuffer(const Chunk& chunk) {
    m_device.WriteTargetMemory(chunk.pData, chunk.uiDataLength, m_uiBufferAddress, m_usPage, 1);
    if (chunk.uiPadLength != 0) {
        m_device.WriteTargetMemory(chunk.padding.data(), chunk.uiPadLength,
                                   m_uiBufferAddress + chunk.uiDataLength, m_usPage, 1);
    }
}

bool ProgramCall::VerifyChunk(const Chunk& chunk) {
    if (m_verifyMode == VerifyMode::kNone) {
        return false;
    }
    if (m_verifyMode == VerifyMode::kSignature && chunk.Length() > kLargestByteVerifiedChunk) {
        m_device.FVerify(chunk.uiAddress, chunk.Length(), m_uiClock, m_uiControlRegister, m_uiBankNumber,
                         ChunkSignature(chunk), m_usPage, m_bVerifyOnly);
        return true;
    }
    if (m_bVerifyOnly) {
        WriteChunkToBuffer(chunk);  // nothing else has put the expected bytes there
    }
    m_device.Verify(chunk.uiAddress, chunk.Length(), m_uiClock, m_uiControlRegister, m_uiBankNumber,
                    m_uiBufferAddress, m_usPage, m_bVerifyOnly);
    return true;
}

uint32_t ProgramCall::ChunkSignature(const Chunk& chunk) const {
    const int32_t length = static_cast<int32_t>(chunk.Length());
    if (chunk.uiPadLength == 0) {
        return m_device.CalculatePSA(chunk.pData, length);
    }
    // Only the last chunk of a block carries padding; its bytes are joined once for the signature.
    std::vector<unsigned char> bytes(chunk.pData, chunk.pData + chunk.uiDataLength);
    bytes.insert(bytes.end(), chunk.padding.begin(), chunk.padding.begin() + chunk.uiPadLength);
    return m_device.CalculatePSA(bytes.data(), length);
}

const char* ProgramCall::AlignedChunkFailureText(const Chunk& chunk) const {
    const bool reachesNoteAddress = chunk.uiAddress >= kAutoEccNoteAddress ||
                                    uint64_t{chunk.uiAddress} + chunk.Length() >= kAutoEccNoteAddress;
    return m_autoEccFlag && reachesNoteAddress ? kAutoEccChunkFailure : kChunkFailure;
}

// Before the next chunk: a verification algorithm took the programming algorithm's place in RAM, so it is
// loaded again; otherwise the algorithm still in RAM starts afresh from its entry point.
void ProgramCall::RestartAlgorithm(bool reload) {
    if (!reload) {
        m_device.WriteTargetRegister(kProgramCounterId, m_uiEntryPc);
        return;
    }
    m_device.LoadAlgorithm(m_sFile);
    if (m_autoEccFlag) {
        m_device.WriteTargetWord(*m_autoEccFlag, 1, m_usPage);
    }
}

}  // namespace

void FlashTolvaric::Program(const unsigned char* data, uint32_t address, int32_t length, uint16_t page,
                            bool verifyOnly) {
    TOLVARIC_TRACE(kTraceEntry, "FlashTolvaric::Program(%p,0x%08X,0x%08X,%d)", static_cast<const void*>(data),
                   address, static_cast<uint32_t>(length), static_cast<int>(static_cast<int16_t>(page)));
    std::string file = tolvaric::kProgramAlgorithm;
    if (!verifyOnly && (InFlashRange(m_ProgramFlashOtp, address) || InFlashRange(m_DataFlashOtp, address))) {
        if (!GetBoolPropertyOr(tolvaric::kFlashEnableOTP, true)) {
            ShowMessage(kOtpSkippedNote);
            TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::Program()");
            return;
        }
        file = tolvaric::kOtpProgramAlgorithm;
    }
    ProgramCall call(*this, file, page, verifyOnly);
    call.Prepare(address, length);
    call.ProgramChunks(data, address, length);
    TOLVARIC_TRACE(kTraceExit, "FlashTolvaric::Program()");
}
