/*
 * Simulates a flash controller driven through registers: ADDRESS, DATA and CONTROL hold what was
 * written, and a write to COMMAND runs the operation at once, so they must be set before it.
 * Program and EraseSector check the location against the layout, ask the fault injector whether
 * the sector fails, then change the cells. Their outcomes come back as status bits, which Execute
 * collects in STATUS until they are cleared.
 */
#include "sim/FlashController.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "sim/FlashControllerRegisters.h"

namespace sim {

FlashController::FlashController(const FlashLayout& layout, TargetMemory& cells, const FaultInjector& faults,
                                 bool bigEndian)
    : m_layout(layout), m_cells(cells), m_faults(faults), m_bBigEndian(bigEndian) {}

uint32_t FlashController::ReadRegister(uint32_t offset) {
    switch (offset) {
        case TVFMC_REG_ADDRESS:
            return m_uiAddress;
        case TVFMC_REG_DATA:
            return m_uiData;
        case TVFMC_REG_CONTROL:
            return m_uiControl;
        case TVFMC_REG_CLOCK:
            return m_uiClock;
        case TVFMC_REG_BANK:
            return m_uiBank;
        case TVFMC_REG_STATUS:
            return m_uiStatus;
        default:
            // COMMAND reads as 0, like an unknown offset.
            return 0;
    }
}

void FlashController::WriteRegister(uint32_t offset, uint32_t value) {
    switch (offset) {
        case TVFMC_REG_COMMAND:
            Execute(value);
            break;
        case TVFMC_REG_ADDRESS:
            m_uiAddress = value;
            break;
        case TVFMC_REG_DATA:
            m_uiData = value;
            break;
        case TVFMC_REG_CONTROL:
            m_uiControl = value;
            break;
        case TVFMC_REG_CLOCK:
            m_uiClock = value;
            break;
        case TVFMC_REG_BANK:
            m_uiBank = value;
            break;
        case TVFMC_REG_STATUS:
            // Writing 1 clears a bit and 0 keeps it: STATUS 0x6 written with 0x2 leaves 0x4.
            m_uiStatus &= ~value;
            break;
        default:
            break;
    }
}

void FlashController::Reset() {
    m_uiAddress = m_uiData = m_uiControl = m_uiClock = m_uiBank = m_uiStatus = 0;
}

// Inverted XOR of eight bytes, so eight erased 0xFF bytes give 0xFF, which is also what an erased
// correction byte holds.
uint8_t FlashController::CorrectionCode(const uint8_t* data) {
    uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        code ^= data[i];
    }
    return static_cast<uint8_t>(~code);
}

void FlashController::Execute(uint32_t command) {
    switch (command) {
        case TVFMC_CMD_PROGRAM: {
            const uint32_t errors = Program(m_uiAddress, m_uiData);
            m_uiStatus |= errors;
            // A run of words needs ADDRESS written once; after a failure it still names the failed word.
            if (errors == 0) {
                m_uiAddress += 4;
            }
            break;
        }
        case TVFMC_CMD_ERASE_SECTOR:
            m_uiStatus |= EraseSector(m_uiAddress);
            break;
        case TVFMC_CMD_CLEAR_STATUS:
            m_uiStatus = 0;
            break;
        default:
            m_uiStatus |= TVFMC_STAT_COMMAND_FAIL;
            break;
    }
}

// Keeps the last lookup, so that a run of words in one sector needs a single Locate. It is reused
// only when the whole word lies inside the cached data sector; the 64-bit sums keep the end test
// from wrapping near 0xFFFFFFFF.
FlashLocation FlashController::WordLocation(uint32_t address) {
    const FlashSectorLayout* sector = m_lastWord.pSector;
    if (sector == nullptr || m_lastWord.bCorrection || address < sector->uiStart ||
        uint64_t{address} + 4 > uint64_t{sector->uiStart} + sector->uiLength) {
        m_lastWord = m_layout.Locate(address, 4);
    }
    return m_lastWord;
}

uint32_t FlashController::Program(uint32_t address, uint32_t data) {
    const FlashLocation location = WordLocation(address);
    if (address % 4 != 0 || location.pArea == nullptr) {
        return TVFMC_STAT_ADDRESS_FAIL;
    }
    if (location.pArea->bOtp && (m_uiControl & TVFMC_CTL_OTP_ENABLE) == 0) {
        return TVFMC_STAT_PROTECTED;
    }
    if (location.pSector != nullptr && m_faults.SectorFails(location.pSector->uiStart)) {
        return TVFMC_STAT_PROGRAM_FAIL;
    }
    std::array<uint8_t, 4> bytes;
    for (int i = 0; i < 4; ++i) {
        // DATA 0x11223344 is stored as 11 22 33 44 on a big-endian target and as 44 33 22 11
        // otherwise.
        bytes[i] = static_cast<uint8_t>(data >> (m_bBigEndian ? 24 - 8 * i : 8 * i));
    }
    const uint32_t status = ProgramCells(address, bytes.data(), 4);
    const FlashAreaLayout& area = *location.pArea;
    // Automatic ECC: the correction byte is programmed once the upper word of its 8-byte unit is.
    if (status != 0 || (m_uiControl & TVFMC_CTL_AUTO_ECC) == 0 || location.bCorrection ||
        (address - area.uiStart) % 8 != 4) {
        return status;
    }
    std::array<uint8_t, 8> unit;
    // The code is computed from the cells, so the lower word must already be there: for a word at
    // area offset 12, the unit is offsets 8 to 15.
    m_cells.Read(address - 4, unit.data(), unit.size());
    const uint8_t code = CorrectionCode(unit.data());
    return ProgramCells(FlashLayout::CorrectionAddress(area, address), &code, 1);
}

uint32_t FlashController::ProgramCells(uint32_t address, const uint8_t* bytes, uint32_t size) {
    std::array<uint8_t, kMostProgrammedBytes> cells;
    m_cells.Read(address, cells.data(), size);
    for (uint32_t i = 0; i < size; ++i) {
        // Programming can only turn 1 bits into 0: over 0xF0, 0x30 passes, but 0x0F needs cleared
        // bits set again and fails. The loop finishes before the write, so a refused request
        // changes no cell.
        if ((bytes[i] & ~cells[i]) != 0) {
            return TVFMC_STAT_PROGRAM_FAIL;
        }
    }
    m_cells.Write(address, bytes, size);
    // Without stuck bits the write counts as successful and the read-back is saved.
    return !m_faults.AnyStuckBit() || ReadsBack(address, bytes, size) ? 0 : TVFMC_STAT_PROGRAM_FAIL;
}

uint32_t FlashController::EraseSector(uint32_t address) {
    const FlashLocation location = m_layout.Locate(address);
    if (location.pArea == nullptr || location.bCorrection) {
        return TVFMC_STAT_ADDRESS_FAIL;
    }
    // Unlike programming, erasing OTP is refused whatever CONTROL holds.
    if (location.pArea->bOtp) {
        return TVFMC_STAT_PROTECTED;
    }
    const FlashSectorLayout* sector = location.pSector;
    // The address must be the sector's first; one further inside is not rounded down.
    if (sector == nullptr || sector->uiStart != address) {
        return TVFMC_STAT_ADDRESS_FAIL;
    }
    if (m_faults.SectorFails(sector->uiStart)) {
        return TVFMC_STAT_ERASE_FAIL;
    }
    // Both results are stored before they are combined, so a failure in the data cells does not
    // skip the correction cells.
    const bool dataErased = EraseCells(sector->uiStart, sector->uiLength);
    const bool correctionErased = EraseCells(FlashLayout::CorrectionAddress(*location.pArea, sector->uiStart),
                                             FlashLayout::CorrectionLength(sector->uiLength));
    return dataErased && correctionErased ? 0 : TVFMC_STAT_ERASE_FAIL;
}

bool FlashController::EraseCells(uint32_t address, uint32_t length) {
    const std::vector<uint8_t> erased(length, 0xFF);
    m_cells.Write(address, erased.data(), length);
    return ReadsBack(address, erased.data(), length);
}

bool FlashController::ReadsBack(uint32_t address, const uint8_t* bytes, uint32_t size) const {
    std::array<uint8_t, 256> cells;
    for (uint32_t done = 0; done < size; done += static_cast<uint32_t>(cells.size())) {
        // The last chunk may be short: 600 bytes are compared as 256, 256 and 88.
        const uint32_t count = std::min(size - done, static_cast<uint32_t>(cells.size()));
        m_cells.Read(address + done, cells.data(), count);
        if (std::memcmp(cells.data(), bytes + done, count) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace sim
