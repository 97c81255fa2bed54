/*
 * SP_BackDoor: test controls of the simulated library, exported beside the
 * library's functions and found with dlsym on the same file. They touch the
 * target as a test bench would (with a programmer on the board), not as a
 * probe: memory access ignores the flash rules and flash download settings.
 * Each takes the API lock; none runs the core.
 *
 *   auto pfRead = (SIMPROBE_PF_ReadMem*)dlsym(h, "SIMPROBE_ReadMem");
 */
#ifndef SP_BACKDOOR_H
#define SP_BACKDOOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIMPROBE_ERR_NO_TARGET (-1)  /* ReadMem, WriteMem, SetVTref: no open probe with a target */

/* Reads n bytes of the open probe's target (RAM, flash or registers);
 * the count read from the start, or SIMPROBE_ERR_NO_TARGET. */
typedef int SIMPROBE_PF_ReadMem(uint32_t Addr, uint32_t n, void* pBuf);
/* Writes n bytes, flash included, straight into the arrays; count or
 * SIMPROBE_ERR_NO_TARGET. */
typedef int SIMPROBE_PF_WriteMem(uint32_t Addr, uint32_t n, const void* pData);
/* Drops every state (targets, flash, handles, settings) and reads
 * $SIMPROBE_CONFIG again, as a freshly loaded library. */
typedef void SIMPROBE_PF_Restart(void);
/* Instructions the open probe's core has executed (the virtual clock). */
typedef uint64_t SIMPROBE_PF_GetInstCount(void);
/* Sets the supply voltage of the open probe's target (else of the first
 * built one), in mV, as a bench supply would: GetHWStatus reports it (a
 * "SetVTrefTmp" value and the control file's "vtref" still come first) and
 * Connect checks it. It lasts across Close, until SIMPROBE_Restart. 0, or
 * SIMPROBE_ERR_NO_TARGET when no target is built yet. */
typedef int SIMPROBE_PF_SetVTref(uint32_t mV);
/* Library calls that overlapped another thread's call (library key
 * assert_serialised; 0 while the check is off). */
typedef uint32_t SIMPROBE_PF_GetViolationCount(void);
/* The probe clock of the open probe's target (else of the first built
 * one) in µs: what sampling, Quorl channels and activities run on; 0
 * without a target. */
typedef uint64_t SIMPROBE_PF_GetClockUs(void);
/* Records high-speed sampling dropped from its full queue since the last
 * HSS_Start (kept after the stop). */
typedef uint64_t SIMPROBE_PF_GetHSSDropped(void);
/* Plugs the probe with the serial number in (Present 1) or pulls it out
 * (0), like the control file's "probe <serial> present|absent": an absent
 * probe is not listed and cannot be opened. Lasts until SIMPROBE_Restart.
 * 0, or -1 when no probe has the serial number. */
typedef int SIMPROBE_PF_SetProbePresent(uint32_t SerialNo, int Present);
/* Plugs the open probe's target in (1) or pulls its cable (0), like the
 * control file's "target connected|disconnected": while it is out the
 * probe stays open, IsConnected answers 0, every memory read and write
 * fails, Connect fails ("Target not connected (simulated)") and GetIdData
 * answers zeros. Plugged in again, the target is connected by the next
 * Connect (or memory access). Lasts until SIMPROBE_Restart. */
typedef void SIMPROBE_PF_SetTargetConnected(int Connected);

/* The SPI flash of the open probe's target (else of the first built target
 * that has one), past the chip's rules: bytes at Off of the array; the
 * count, or SIMPROBE_ERR_NO_TARGET (no chip, or Off + n beyond it). */
typedef int SIMPROBE_PF_ReadSpi(uint32_t Off, uint32_t n, void* pBuf);
typedef int SIMPROBE_PF_WriteSpi(uint32_t Off, uint32_t n, const void* pData);
/* SR1..SR3 of that chip (WIP and WEL are the chip's own: SR1 bits 0 and 1
 * read as the chip has them and are not written); 0 or SIMPROBE_ERR_NO_TARGET. */
typedef int SIMPROBE_PF_GetSpiStatus(uint8_t aSR[3]);
typedef int SIMPROBE_PF_SetSpiStatus(const uint8_t aSR[3]);
/* The SPI virtual clock in ns: the bus time of every transfer at the
 * probe's speed and the chip's "call_us" per library call. */
typedef uint64_t SIMPROBE_PF_GetSpiTimeNs(void);
/* Writes the state files of the open probe (its target's flash, NOR and SPI
 * arrays, its config memory) as Close does, without closing it; 0, or
 * SIMPROBE_ERR_NO_TARGET without an open probe. */
typedef int SIMPROBE_PF_SaveState(void);

#ifdef __cplusplus
}
#endif

#endif
