/*
 * VIZ_ENGINE: what the main window and the job table read of the sampling
 * engine and the sample store. Until the engine is built these return the
 * idle state (see VIZ_EngineIdle.cpp): no run, no symbols, rate 0.
 */
#ifndef VIZ_ENGINE_H
#define VIZ_ENGINE_H

#include <stdint.h>

int      VIZ_IsRunActive(void);           /* 1 while sampling runs (not paused, not stopped) */
int      VIZ_IsReading(void);             /* 1 while the target is read (also paused) */
int      VIZ_IsHSSRunning(void);          /* 1 while high-speed sampling runs */
uint32_t VIZ_GetSampleRate(void);         /* samples per second of the running read */
uint32_t VIZ_GetSelectedCount(void);      /* symbols selected for sampling */
double   VIZ_GetBufferFillPercent(void);  /* fill of the sample rings, 0..100 */
int      VIZ_IsProjectOpen(void);         /* 1 while a project is open */
int      VIZ_HasSymbolTree(void);         /* 1 when the project's ELF symbols are parsed */

#endif
