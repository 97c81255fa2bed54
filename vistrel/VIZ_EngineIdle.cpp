/*
 * The engine's getters in the idle state: the sampling engine, the sample
 * store, the symbol model and the project replace this file as they land.
 */
#include "VIZ_ENGINE.h"

int      VIZ_IsRunActive(void) { return 0; }
uint32_t VIZ_GetSampleRate(void) { return 0; }
int      VIZ_IsReading(void) { return 0; }
int      VIZ_IsHSSRunning(void) { return 0; }
double   VIZ_GetBufferFillPercent(void) { return 0; }
