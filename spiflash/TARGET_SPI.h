/*
 * TARGET (ParviSPI): the SPI engine's operations on the target flash, and
 * what the SPI connection keeps of the project's production settings for
 * the next time it opens the probe: whether the probe powers the target
 * (and how long it waits after switching it on) and whether a fixed
 * reference voltage replaces the measured one. The project hands both
 * pairs over when its production settings change or a project is read;
 * the connection reads them at its next open. Worker thread only.
 *
 *   if (TARGET_Connect() == 0) { ...; TARGET_Disconnect(); }
 *   TARGET_SetTargetPower(1, 200);
 *
 * The pieces of the connection (transfers, lists, steps, identification)
 * are SPI_ENGINE.h.
 */
#ifndef TARGET_SPI_H
#define TARGET_SPI_H

#include <stdint.h>

#include "MEMAREA.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TARGET_POWER_SETTINGS {
  uint32_t PowerDelayMs;    /* wait after switching target power on */
  uint32_t FixedVTrefMV;    /* the reference voltage applied at connect */
  uint8_t  PowerOn;         /* the probe powers the target */
  uint8_t  FixedVTrefOn;    /* FixedVTrefMV replaces the measured voltage */
  uint8_t  aPad[2];
} TARGET_POWER_SETTINGS;

/* Connects when not connected: the probe opened through the program's
 * table (APP_PROG_OpenProbe), the target held in reset, the init steps,
 * the chip identified or its ID checked, 4-byte mode, the quad-enable
 * steps, the download mode. The time-outs are recomputed also when
 * connected. 0, or -1 (reported; not connected, probe closed). */
int  TARGET_Connect(void);
int  TARGET_EnsureConnected(void);  /* TARGET_Connect */
/* Leaves the download mode and closes the probe; nothing when not connected. */
void TARGET_Disconnect(void);
int  TARGET_IsConnected(void);      /* 1 between a connect and the next disconnect */
/* 1 while the running operation has no error and its progress (SPI_SetProgress) was not cancelled. */
int  TARGET_CheckContinue(void);

/* The erase operations (logged, with their progress and fixed texts).
 * FlashType other than NOR: "Selected memory does not support erase.
 * Skipped." and nothing touched. Every sector and the affected sectors
 * cover only the usable size (what the address width reaches). */
void TARGET_EraseChip(void);
void TARGET_EraseSectors(void);
void TARGET_EraseAffectedSectors(MEMAREA* pImage);

/* Programming: the image must fit into the usable flash; unless
 * SkipBlankCheck, the blank check (AutoBlankCheck) may ask to erase the
 * affected sectors first. An image of 0 bytes programs nothing. */
void TARGET_Program(MEMAREA* pImage, int SkipBlankCheck);
void TARGET_ProgramVerify(MEMAREA* pImage);

/* Verify and read back. Verify compares only the bytes the image holds
 * (the same verdict in download mode); the reads give a new image the
 * caller deletes, or null after an error or a cancel. */
void     TARGET_Verify(MEMAREA* pImage);
MEMAREA* TARGET_ReadChip(void);                 /* the usable size */
MEMAREA* TARGET_ReadAffectedSectors(MEMAREA* pData);
MEMAREA* TARGET_ReadRange(uint32_t First, uint32_t Last);  /* widened to whole 4-byte words */
/* Counting 32-bit little-endian words from address 0 (the word at a holds a / 4). */
MEMAREA* TARGET_GenerateTestData(uint32_t Size);

/* Production programming: the erase, program and verify steps the
 * production settings select (with PerformCompare only the sectors that
 * differ), the serial number in a copy of the image, the exit steps, the
 * S/N advance; "OK (Total ...)" with the step times. */
void TARGET_AutoProgram(MEMAREA* pImage);
/* Times erase, program, verify and read of counting data (the flash size,
 * at most 4 MiB) at 50 MHz; the project's speed and modified counter are
 * as before afterwards. */
void TARGET_TestSpeed(void);
/* The same, asking first once connected: pfConfirm gets the last address
 * of the area the test overwrites and returns 0 to leave the chip as it is
 * (the operation then ends as canceled). Null: no question. */
typedef int TARGET_SPEED_CONFIRM_FUNC(uint32_t LastAddr);
void TARGET_TestSpeedConfirmed(TARGET_SPEED_CONFIRM_FUNC* pfConfirm);

void TARGET_SetTargetPower(int On, uint32_t DelayMs);
void TARGET_SetFixedVTref(int On, uint32_t MilliVolts);
/* The values kept (all 0 before the first call). */
void TARGET_GetPowerSettings(TARGET_POWER_SETTINGS* pSettings);

#ifdef __cplusplus
}
#endif

#endif
