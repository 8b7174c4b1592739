/* Register interface of the simulated flash controller, shared by the simulator (host C++) and the flash
 * algorithms (target C). The controller sits at the bank's control register address; offsets are in bytes,
 * every register is 32 bits wide. sim/README.md describes the commands and their effects. */
#ifndef SIM_FLASH_CONTROLLER_REGISTERS_H
#define SIM_FLASH_CONTROLLER_REGISTERS_H

/* Registers. COMMAND: writing starts the command. ADDRESS: the flash address it works on. DATA: the word to
 * program, in the target's byte order. CONTROL: TVFMC_CTL_* bits. CLOCK and BANK: the algorithm's clock value
 * and bank number, kept without effect. STATUS: TVFMC_STAT_* bits; writing 1 to a bit clears it. */
#define TVFMC_REG_COMMAND 0x00u
#define TVFMC_REG_ADDRESS 0x04u
#define TVFMC_REG_DATA 0x08u
#define TVFMC_REG_CONTROL 0x0Cu
#define TVFMC_REG_CLOCK 0x10u
#define TVFMC_REG_BANK 0x14u
#define TVFMC_REG_STATUS 0x54u

/* Commands. PROGRAM: program the word at ADDRESS with DATA (clears bits only); when it succeeds, ADDRESS
 * moves on to the next word. ERASE_SECTOR: erase the sector that starts at ADDRESS with its correction bytes.
 * CLEAR_STATUS: clear every status bit. */
#define TVFMC_CMD_PROGRAM 0x01u
#define TVFMC_CMD_ERASE_SECTOR 0x02u
#define TVFMC_CMD_CLEAR_STATUS 0x04u

/* Control bits. AUTO_ECC: PROGRAM also programs the correction byte of each 8-byte unit whose upper word it
 * programs. OTP_ENABLE: PROGRAM may write OTP areas. */
#define TVFMC_CTL_AUTO_ECC 0x01u
#define TVFMC_CTL_OTP_ENABLE 0x02u

/* Status bits. BUSY: never set, commands complete at once. PROGRAM_FAIL: a bit would need a 0 to 1 change,
 * did not take the programmed value, or the sector is failing. ERASE_FAIL: a bit stayed 0, or the sector is
 * failing. PROTECTED: erase of OTP, or PROGRAM of OTP without OTP_ENABLE. ADDRESS_FAIL: the address is in no
 * flash area, not word aligned, or (erase) not a sector start. COMMAND_FAIL: unknown command code. */
#define TVFMC_STAT_BUSY 0x01u
#define TVFMC_STAT_PROGRAM_FAIL 0x10u
#define TVFMC_STAT_ERASE_FAIL 0x20u
#define TVFMC_STAT_PROTECTED 0x40u
#define TVFMC_STAT_ADDRESS_FAIL 0x80u
#define TVFMC_STAT_COMMAND_FAIL 0x100u
#define TVFMC_STAT_ERRORS 0x1F0u

#endif
