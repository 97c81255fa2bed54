/*
 * The target power and fixed VTref the SPI connection applies at its next
 * probe open: two value pairs, written by the project and read by the
 * connection, both on the worker thread.
 */
#include "TARGET_SPI.h"

namespace {

TARGET_POWER_SETTINGS _Kept = {};

}  // namespace

void TARGET_SetTargetPower(int On, uint32_t DelayMs) {
  _Kept.PowerOn = On != 0 ? 1 : 0;
  _Kept.PowerDelayMs = DelayMs;
}

void TARGET_SetFixedVTref(int On, uint32_t MilliVolts) {
  _Kept.FixedVTrefOn = On != 0 ? 1 : 0;
  _Kept.FixedVTrefMV = MilliVolts;
}

void TARGET_GetPowerSettings(TARGET_POWER_SETTINGS* pSettings) {
  if (pSettings != nullptr) {
    *pSettings = _Kept;
  }
}
