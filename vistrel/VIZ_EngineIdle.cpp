/*
 * The engine's getters in the idle state: the sampling engine replaces
 * this file when it lands.
 */
#include "VIZ_ENGINE.h"

int      VIZ_IsRunActive(void) { return 0; }
uint32_t VIZ_GetSampleRate(void) { return 0; }
int      VIZ_IsReading(void) { return 0; }
int      VIZ_IsHSSRunning(void) { return 0; }
