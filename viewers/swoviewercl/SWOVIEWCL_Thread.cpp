/* SWOVIEWCL_Thread: "TargetThread", which makes every probe call while it
 * runs: it connects, starts SWO (enables the target's output, or in attach
 * mode only starts capturing), polls the shown stimulus ports every 2 ms and
 * prints, records and counts what arrives, then stops SWO and closes. The
 * main thread sets the stop flag and waits for the done flag; it changes the
 * port mask only while the thread is stopped or about to stop. The thread
 * looks at the stop flag after every library call, but a call the library
 * does not return from cannot be cut short: such a thread is left running. */
#include <atomic>

#include "PROBEDLL.h"
#include "SWOVIEW.h"
#include "SWOVIEWCL.h"

namespace {

constexpr uint32_t kPollMs = 2;
constexpr uint32_t kStopStepMs = 10;
constexpr uint32_t kReadBytes = 4095;  /* one byte more for the terminating zero */

SYS_HANDLE _hThread = nullptr;
std::atomic<int> _Stop{0};
std::atomic<int> _Done{0};

bool _Stopping() { return _Stop.load() != 0; }

/* Starts SWO on the open connection: 0, or -1 after an error (the
 * connection is closed; no data would come). */
int _StartSWO(const SWOVIEW_STATE* s, uint32_t* pEnableMask) {
  if (s->AttachValue != 0) {
    uint32_t aStart[3] = {12, 0, s->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] * 1000u};  /* size, encoding, frequency */
    if (VEZOREVI_SWO_Control(0, aStart) != 0) {
      VEZOREVI_Close();
      SWOVIEWCL_ReportError("Could not start SWO capture @ %u kHz.", s->aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS]);
      return -1;
    }
    return 0;
  }
  *pEnableMask = s->PortMask.load();
  if (VEZOREVI_SWO_EnableTarget(s->CPUSpeedKHz * 1000u, s->SWOSpeedKHz * 1000u, 0, 0xFFFFFFFFu) < 0) {
    VEZOREVI_Close();
    SWOVIEWCL_ReportError("Could not enable SWO of the target (CPU @ %u kHz, SWO @ %u kHz).", s->CPUSpeedKHz,
                          s->SWOSpeedKHz);
    return -1;
  }
  return 0;
}

/* One pass over the shown ports. */
void _ReadPorts(SWOVIEW_STATE* s, uint8_t* pBuf) {
  uint32_t Mask = s->PortMask.load();
  for (int32_t Port = 0; Port < SWOVIEW_NUM_PORTS && !_Stopping(); ++Port) {
    if ((Mask & (1u << Port)) == 0) {
      continue;
    }
    int n = VEZOREVI_SWO_ReadStimulus(Port, pBuf, kReadBytes);
    if (n <= 0) {
      continue;
    }
    pBuf[n] = 0;
    SWOVIEWCL_Print((const char*)pBuf);
    SWOVIEW_WriteOutputFile(pBuf, (uint32_t)n);
    s->NumBytesReceived.fetch_add((uint32_t)n);
  }
}

uint32_t _TargetThread(void*) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  SWOVIEW_CONN_PARA Para;
  SWOVIEW_MakeConnPara(&Para, s->acDevice, 1);
  char acAnswer[256];
  VEZOREVI_ExecCommand("PreserveNetConfigOnClose", acAnswer, sizeof(acAnswer));
  uint32_t EnableMask = 0;
  if (SWOVIEW_Connect(&Para) != 0) {
    _Done.store(1);
    return 0;
  }
  if (_StartSWO(s, &EnableMask) != 0) {
    _Done.store(1);
    return 0;
  }
  uint8_t abBuf[kReadBytes + 1];
  while (!_Stopping()) {
    _ReadPorts(s, abBuf);
    SYS_Sleep(kPollMs);
  }
  if (s->AttachValue != 0) {
    VEZOREVI_SWO_Control(1, nullptr);
  } else {
    VEZOREVI_SWO_DisableTarget(EnableMask);
  }
  VEZOREVI_Close();
  _Done.store(1);
  return 0;
}

}  // namespace

void SWOVIEWCL_StartThread(void) {
  _Stop.store(0);
  _Done.store(0);
  _hThread = SYS_THREAD_Create(_TargetThread, nullptr, nullptr, "TargetThread", 0);
  if (_hThread == nullptr) {
    SWOVIEWCL_PrintError("Could not start the target thread.");
  }
}

int SWOVIEWCL_StopThread(int KeepWaiting) {
  _Stop.store(1);
  if (_hThread == nullptr) {
    return 0;
  }
  const uint32_t Start = SYS_GetTickMs();  /* 30 s of the clock, however long each step took */
  while (_Done.load() == 0 && SYS_GetTickMs() - Start < SWOVIEWCL_STOP_STEPS * kStopStepMs) {
    SYS_Sleep(kStopStepMs);
  }
  if (_Done.load() == 0) {
    SWOVIEWCL_PrintError("Target thread did not stop.");
    if (!KeepWaiting) {
      return -1;  /* left running: it is inside the library */
    }
    while (_Done.load() == 0) {
      SYS_Sleep(kStopStepMs);
    }
  }
  SYS_EVENT_Wait(_hThread, 1000);  /* past its last statement */
  SYS_CloseHandle(_hThread);
  _hThread = nullptr;
  return 0;
}
