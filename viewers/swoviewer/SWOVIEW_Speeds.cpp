/* SWOVIEW_Speeds: the target's CPU clock and the SWO speed. The clock comes
 * from the command line or is measured over a connection of its own; the
 * SWO speed is the "-swofreq" speed or the first one the probe names as
 * compatible with the clock. Every measurement and query connects quietly
 * (no control panel, no background thread, the network set-up kept) and
 * closes again. */
#include <string.h>

#include "PROBEDLL.h"
#include "SWOVIEW.h"

namespace {

uint32_t _KHz(int64_t Hz) { return Hz + 500 <= 0 ? 0 : (uint32_t)((Hz + 500) / 1000); }

/* Connects for a measurement or a query: the device, no files. 0 or -1. */
int _QuietConnect(const char* sDevice) {
  static const char* const asCmd[] = {"SuppressControlPanel", "SuppressBGThread", "PreserveNetConfigOnClose"};
  char acAnswer[256];
  for (const char* s : asCmd) {
    VEZOREVI_ExecCommand(s, acAnswer, sizeof(acAnswer));  /* answers do not matter */
  }
  SWOVIEW_CONN_PARA Para;
  SWOVIEW_MakeConnPara(&Para, sDevice, 0);
  return SWOVIEW_Connect(&Para);
}

}  // namespace

int SWOVIEW_MeasureCPUSpeed(const char* sDevice) {
  if (_QuietConnect(sDevice) != 0) {
    return SWOVIEW_ERR_GENERAL;
  }
  int Hz = VEZOREVI_MeasureCPUSpeed(0xFFFFFFFFu, 1);
  VEZOREVI_Close();
  return Hz < 0 ? Hz : (int)_KHz(Hz);
}

int SWOVIEW_GetCompatibleSpeeds(void) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  uint32_t aHz[SWOVIEW_NUM_SPEEDS] = {};
  int n = VEZOREVI_SWO_GetCompatibleSpeeds(s->CPUSpeedKHz * 1000u, s->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] * 1000u, aHz,
                                           SWOVIEW_NUM_SPEEDS);
  /* Only what the library reported: an entry it did not fill is no speed. */
  int Kept = n <= 0 ? 0 : n < SWOVIEW_NUM_SPEEDS ? n : SWOVIEW_NUM_SPEEDS;
  for (int i = 0; i < SWOVIEW_NUM_SPEEDS; ++i) {
    s->aSWOSpeedKHz[i] = i < Kept ? _KHz(aHz[i]) : 0;
  }
  return n;
}

int SWOVIEW_QuerySWOSpeeds(void) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  if (s->CPUSpeedKHz == 0 || _QuietConnect(s->acDevice) != 0) {
    return SWOVIEW_ERR_GENERAL;
  }
  int r = 0;
  if (SWOVIEW_GetCompatibleSpeeds() <= 0) {
    SWOVIEW_ReportConnError("Could not determine a suitable SWO speed!");
    r = SWOVIEW_ERR_GENERAL;
  }
  VEZOREVI_Close();
  return r;
}

int SWOVIEW_ResolveSpeeds(int QueryFlag) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  const bool HasDevice = s->acDevice[0] != 0;
  if (s->CPUSpeedKHz == 0) {
    if (!HasDevice) {
      return SWOVIEW_ERR_UNKNOWN;
    }
    int kHz = SWOVIEW_MeasureCPUSpeed(s->acDevice);
    if (kHz <= 0) {
      return SWOVIEW_ERR_MEASURE;
    }
    s->CPUSpeedKHz = (uint32_t)kHz;
  }
  uint32_t Speed = s->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS];
  if (Speed == 0 && QueryFlag == 0) {
    return 0;
  }
  if (Speed == 0) {
    if (!HasDevice) {
      return SWOVIEW_ERR_UNKNOWN;
    }
    if (SWOVIEW_QuerySWOSpeeds() != 0) {
      return SWOVIEW_ERR_NO_SPEED;
    }
    Speed = s->aSWOSpeedKHz[0];
  }
  s->SWOSpeedKHz = Speed;
  return 0;
}
