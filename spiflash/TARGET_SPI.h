/*
 * TARGET (ParviSPI): what the SPI connection keeps of the project's
 * production settings for the next time it opens the probe: whether the
 * probe powers the target (and how long it waits after switching it on)
 * and whether a fixed reference voltage replaces the measured one. The
 * project hands both pairs over when its production settings change or a
 * project is read; the connection reads them at its next open. Worker
 * thread only.
 *
 *   TARGET_SetTargetPower(1, 200);
 *   TARGET_POWER_SETTINGS s;  TARGET_GetPowerSettings(&s);   // s.PowerOn == 1
 */
#ifndef TARGET_SPI_H
#define TARGET_SPI_H

#include <stdint.h>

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

void TARGET_SetTargetPower(int On, uint32_t DelayMs);
void TARGET_SetFixedVTref(int On, uint32_t MilliVolts);
/* The values kept (all 0 before the first call). */
void TARGET_GetPowerSettings(TARGET_POWER_SETTINGS* pSettings);

#ifdef __cplusplus
}
#endif

#endif
