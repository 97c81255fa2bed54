/* GDB_VoltageThread: "MainBGThread" watches the target voltage every
 * 200 ms while the probe is open: a probe read when ReadEvery passes went
 * by without one (10 in the console edition, 11 in the GUI edition), and
 * in every pass while the voltage is low. A read that fails is skipped and
 * the stored voltage kept: only a voltage the probe reports can lose the
 * target. When it falls below 1000 mV the edition tells the user (a GUI
 * asks and waits for the answer); while the server waits for a client the
 * listeners are then closed so that the server ends, with a client
 * connected it only warns. A change of 100 mV or more asks a GUI for a
 * status update. */
#include <cstring>

#include "GDB.h"
#include "OUT.h"
#include "TGT.h"
#include "UTIL_NET.h"

namespace {
constexpr uint32_t kMinVoltageMV = 1000;
constexpr uint32_t kPeriodMs = 200;
constexpr uint32_t kUpdateStepMV = 100;
constexpr uint32_t kConsoleReadEvery = 10;
}  // namespace

uint32_t GDB_WatchTargetVoltage(uint32_t ReadEvery) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  uint32_t Skipped = 0;
  if (ReadEvery == 0) {
    ReadEvery = 1;
  }
  while (!GDBSRV_IsExiting()) {
    if (GDBSRV_WaitExiting(kPeriodMs) != 0 || SYS_THREAD_IsStopRequested()) {
      break;  /* the shutdown ends the wait at once */
    }
    GDBSRV_UpdateStatus();
    if (TGT_IsProbeOpen() != 1) {
      continue;
    }
    uint32_t Last = St.VTarget.load();
    if (++Skipped < ReadEvery && Last >= kMinVoltageMV) {
      continue;
    }
    Skipped = 0;
    ZELVO_HW_STATUS HW;
    std::memset(&HW, 0, sizeof(HW));
    if (TGT_GetHWStatus(&HW) != 0) {
      continue;  /* no sample: the stored voltage stands */
    }
    uint32_t mV = HW.VTarget;
    if (Last >= kMinVoltageMV && mV < kMinVoltageMV) {
      GDBSRV_OnTargetLost();
      if (St.ServerState.load() == GDBSRV_STATE_WAITING) {
        OUT_Printf("\n");
        OUT_Warning("Target connection lost. Resetting server.");
        St.VTarget.store(0);
        GDB_CloseListeners();
      } else {
        OUT_Warning("Target connection lost.");
      }
    }
    uint32_t Stored = St.VTarget.load();
    St.VTarget.store(mV);
    if (UTIL_AbsDiff((int32_t)mV, (int32_t)Stored) >= kUpdateStepMV) {
      GDBSRV_RequestGUIUpdate();
    }
  }
  return 0;
}

uint32_t GDB_TargetVoltageThread(void*) { return GDB_WatchTargetVoltage(kConsoleReadEvery); }
