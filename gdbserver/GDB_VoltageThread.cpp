/* GDB_VoltageThread: "MainBGThread" watches the target voltage every
 * 200 ms while the probe is open (a probe read every 10th cycle, every
 * cycle while the voltage is low). When it falls below 1000 mV while the
 * server waits for a client, the listeners are closed so that the server
 * ends; with a client connected it only warns. */
#include <cstring>

#include "GDB.h"
#include "OUT.h"
#include "TGT.h"

namespace {
constexpr uint32_t kMinVoltageMV = 1000;
constexpr uint32_t kPeriodMs = 200;
}  // namespace

uint32_t GDB_TargetVoltageThread(void*) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  uint32_t Cycle = 0;
  while (!GDBSRV_IsExiting()) {
    if (GDBSRV_WaitExiting(kPeriodMs) != 0 || SYS_THREAD_IsStopRequested()) {
      break;  /* the shutdown ends the wait at once */
    }
    GDBSRV_UpdateStatus();
    if (TGT_IsProbeOpen() != 1) {
      continue;
    }
    uint32_t Last = St.VTarget.load();
    if (++Cycle % 10 != 0 && Last >= kMinVoltageMV) {
      continue;
    }
    ZELVO_HW_STATUS HW;
    std::memset(&HW, 0, sizeof(HW));
    uint32_t mV = TGT_GetHWStatus(&HW) == 0 ? HW.VTarget : 0;
    if (Last >= kMinVoltageMV && mV < kMinVoltageMV) {
      if (St.ServerState.load() == GDBSRV_STATE_WAITING) {
        OUT_Printf("\n");
        OUT_Warning("Target connection lost. Resetting server.");
        St.VTarget.store(0);
        GDB_CloseListeners();
      } else {
        OUT_Warning("Target connection lost.");
      }
    }
    St.VTarget.store(mV);
  }
  return 0;
}
