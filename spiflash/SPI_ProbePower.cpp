/*
 * The probe's side of the SPI connection: the reset line that keeps the
 * target's processor off the flash, target power and its voltage check,
 * the fixed reference voltage, and the close that releases both. The power
 * values are those the project handed over (TARGET_SPI.h). Worker thread
 * only.
 */
#include <cstring>

#include "APP.h"
#include "PRINTF.h"
#include "SPI_ENGINE.h"
#include "TARGET_SPI.h"
#include "ZELVO_API.h"

namespace {

TARGET_POWER_SETTINGS _Power(void) {
  TARGET_POWER_SETTINGS s;
  TARGET_GetPowerSettings(&s);
  return s;
}

/* Power off on close where the probe powers the target, the reset line
 * released (a failed power check has not held it yet), the probe closed. */
void _Close(const TARGET_POWER_SETTINGS& s, bool ReleaseReset) {
  if (s.PowerOn) {
    VEZOREVI_ExecCommand("DisablePowerSupplyOnClose", nullptr, 0);
  }
  if (ReleaseReset) {
    VEZOREVI_SetRESET();
    SPI_Sleep(20);
  }
  VEZOREVI_Close();
  if (s.PowerOn) {
    SPI_Sleep(s.PowerDelayMs);
  }
}

}  // namespace

void SPI_HoldTargetInReset(void) {
  VEZOREVI_ClrRESET();
  SPI_Sleep(10);
}

int SPI_CheckTargetPower(void) {
  const TARGET_POWER_SETTINGS s = _Power();
  if (s.PowerOn) {
    VEZOREVI_ExecCommand("SupplyPower = 1", nullptr, 0);
    SPI_Sleep(s.PowerDelayMs);
  }
  ZELVO_HW_STATUS Status;
  std::memset(&Status, 0, sizeof(Status));  /* never a stale voltage */
  if (VEZOREVI_GetHWStatus(&Status) < 0) {
    APP_ErrorOut("Could not read target voltage");
    _Close(s, false);
    return SPI_ERR_NO_POWER;
  }
  if (Status.VTarget < 1000) {
    APP_ErrorOut("Target system has no power");
    _Close(s, false);
    return SPI_ERR_NO_POWER;
  }
  SPI_HoldTargetInReset();
  return 0;
}

int SPI_ApplyFixedVTref(void) {
  const TARGET_POWER_SETTINGS s = _Power();
  if (!s.FixedVTrefOn) {
    return 0;
  }
  char acCmd[32];
  PRINTF_Snprintf(acCmd, sizeof(acCmd), "SetVTrefTmp %d", (int)s.FixedVTrefMV);
  char acReply[129] = "";
  if (VEZOREVI_ExecCommand(acCmd, acReply, 128) < 0) {
    acReply[128] = 0;
    if (acReply[0] != 0) {
      APP_ErrorOut(acReply);
    } else {
      APP_ErrorOutf("%s failed", acCmd);
    }
    return -1;
  }
  return 0;
}

void SPI_ResetAndCloseProbe(void) { _Close(_Power(), true); }
