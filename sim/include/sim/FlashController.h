// The flash controller model: a register interface (sim/FlashControllerRegisters.h) through which the flash
// algorithms erase sectors and program words. Erase sets a sector and its correction bytes to 0xFF;
// programming only clears bits, and a word that would need a 0 to 1 change, or that does not take the
// programmed value (a stuck bit), fails with a status bit, as does an erase that leaves a bit at 0. OTP areas
// cannot be erased and are programmed only when enabled.
#pragma once

#include <cstdint>

#include "sim/FaultInjector.h"
#include "sim/FlashLayout.h"
#include "sim/RegisterDevice.h"
#include "sim/TargetMemory.h"

namespace sim {

class FlashController : public RegisterDevice {
  public:
    FlashController(const FlashLayout& layout, TargetMemory& cells, const FaultInjector& faults,
                    bool bigEndian);

    uint32_t ReadRegister(uint32_t offset) override;
    void WriteRegister(uint32_t offset, uint32_t value) override;
    // Registers back to their reset value 0.
    void Reset();

    // The correction byte that automatic ECC programs for 8 data bytes: the complement of their XOR, so that
    // erased data (all 0xFF) has the erased correction byte 0xFF.
    static uint8_t CorrectionCode(const uint8_t* data);

  private:
    // A word, or a correction byte.
    static constexpr uint32_t kMostProgrammedBytes = 4;

    void Execute(uint32_t command);
    // Where the word at `address` lies; the sector of the last word is tried first, as a load programs word
    // after word of one sector.
    FlashLocation WordLocation(uint32_t address);
    uint32_t Program(uint32_t address, uint32_t data);
    // Programs `size` bytes (at most kMostProgrammedBytes).
    uint32_t ProgramCells(uint32_t address, const uint8_t* bytes, uint32_t size);
    uint32_t EraseSector(uint32_t address);
    // Erases the cells; false when a stuck bit keeps one of them from reading 0xFF.
    bool EraseCells(uint32_t address, uint32_t length);
    // Whether the cells read `bytes`: stuck bits may keep them from taking what was written.
    bool ReadsBack(uint32_t address, const uint8_t* bytes, uint32_t size) const;

    const FlashLayout& m_layout;
    TargetMemory& m_cells;
    const FaultInjector& m_faults;
    bool m_bBigEndian;
    uint32_t m_uiAddress = 0;
    uint32_t m_uiData = 0;
    uint32_t m_uiControl = 0;
    uint32_t m_uiClock = 0;
    uint32_t m_uiBank = 0;
    uint32_t m_uiStatus = 0;
    FlashLocation m_lastWord;  // of the last PROGRAM
};

}  // namespace sim
