/*
 * PROBE: the console programs' probe-library binding. It is the program
 * binding of PROBEDLL (same search, same messages, same functions) plus the
 * rows of ZELVO_API.h marked for the console build (breakpoints, watchpoints,
 * stepping, 64-bit memory access, SWO, trace, sampling) and four functions
 * reached through the library's numbered entries.
 *
 *   uint32_t aData[4];
 *   if (PROBE_ReadMemAP(0, 0x20000000, 4, 0, aData) == ZELVO_ERR_NOT_SUPPORTED) { ... }
 *
 * Every binding function resolves its name on first use and keeps the
 * address; a missing function shows "DLL function <name>(...) not found !"
 * on every call and returns its row's missing value.
 */
#ifndef PROBE_H
#define PROBE_H

#include <stdint.h>

#include "PROBEDLL.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Extra entry 57: reads a word of an access port's register space.
 * The entry's result; ZELVO_ERR_NOT_SUPPORTED (-262) while the library has
 * no such entry (each call tries again). */
int PROBE_ReadItemAPSpace(uint32_t APBase, uint32_t RegOff, uint32_t* pData);
/* Extra entry 58: reads NumItems (at most 64) 32-bit words at Addr through
 * a memory access port. The entry's result; -262 while it is missing. */
int PROBE_ReadMemAP(uint32_t APIndex, uint64_t Addr, uint32_t NumItems, uint32_t Flags, uint32_t* paData);
/* Extra entries 37 and 38: a RISC-V control and status register (RegSize
 * 0 = the core's width). The entry's result; -262 while it is missing. */
int PROBE_ReadCSR(uint32_t RegIndex, uint64_t* pValue, uint32_t RegSize);
int PROBE_WriteCSR(uint32_t RegIndex, uint64_t Value, uint32_t RegSize);

#ifdef __cplusplus
}
#endif

#endif
