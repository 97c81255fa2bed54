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

#ifdef __cplusplus
}
#endif

#endif
