/* SWOVIEW_Swo: starting and stopping the target's SWO output over an open
 * connection (the GUI edition's; the console edition does the same in its
 * target thread). */
#include "PROBEDLL.h"
#include "SWOVIEW.h"

int SWOVIEW_StartSWO(void) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  SWOVIEW_CONN_PARA Para;
  SWOVIEW_MakeConnPara(&Para, s->acDevice, 1);
  char acAnswer[256];
  VEZOREVI_ExecCommand("PreserveNetConfigOnClose", acAnswer, sizeof(acAnswer));
  if (SWOVIEW_Connect(&Para) != 0) {
    return 0;
  }
  int r = VEZOREVI_SWO_EnableTarget(s->CPUSpeedKHz * 1000u, s->SWOSpeedKHz * 1000u, 0, 0xFFFFFFFFu);
  if (s->SWOSpeedKHz == 0) {
    SWOVIEW_GetCompatibleSpeeds();
    s->SWOSpeedKHz = s->aSWOSpeedKHz[0];
  }
  if (r < 0) {
    VEZOREVI_Close();
    return 0;
  }
  s->SWORunning.store(1);
  return 1;
}

void SWOVIEW_StopSWO(void) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  if (s->SWORunning.exchange(0) != 0) {
    VEZOREVI_SWO_DisableTarget(s->PortMask.load());
  }
}
