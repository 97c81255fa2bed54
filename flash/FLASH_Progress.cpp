/*
 * The handlers the engine installs into every algorithm instance and the
 * progress bookkeeping shared by the steps: phases 0 preparation, 1 erase,
 * 2 program, 3 verify; a phase never goes back within a bank.
 */
#include <cstring>

#include "APP.h"
#include "FLASH_ENGINE.h"
#include "PROGRESS.h"
#include "PROJ.h"
#include "ZELVO_API.h"

namespace {

// Shared by all algorithm instances. Phase only grows between a start and an end, and Active gates
// every report.
struct ProgressState {
  PROGRESS_INST* pInst;
  int            Active;
  uint32_t       Phase;
};
ProgressState _P;

}  // namespace

// Changing the instance also ends a running progress: reports are ignored until the next
// FLASH_StartProgress.
void FLASH_SetProgressInst(PROGRESS_INST* pProgress) {
  _P.pInst = pProgress;
  _P.Active = 0;
  _P.Phase = 0;
}

PROGRESS_INST* FLASH_GetProgressInst(void) { return _P.pInst; }

void FLASH_OnProgress(uint32_t Phase, const char* sText, uint32_t, uint32_t NumBytes, uint32_t) {
  // Late reports of an earlier phase are dropped whole, text included. With phase 2 reached, a
  // report for phase 1 changes nothing.
  if (_P.Active == 0 || Phase < _P.Phase) {
    return;
  }
  _P.Phase = Phase;
  if (sText != nullptr) {
    PROGRESS_SetText(_P.pInst, sText);
  }
  // FLASH_PROGRESS_CLOSE is a marker, not a byte count. Adding it would push the bar far ahead.
  if (NumBytes != 0 && NumBytes != FLASH_PROGRESS_CLOSE) {
    PROGRESS_Advance(_P.pInst, (int)NumBytes);
  }
}

void FLASH_SetPhaseRange(uint32_t Phase, int Min, int Max) {
  if (_P.Active == 0 || Phase < _P.Phase) {
    return;
  }
  _P.Phase = Phase;
  PROGRESS_SetRange(_P.pInst, Min, Max);
}

void FLASH_StartProgress(const char* sText, int, uint32_t) {
  // Active is a flag and not a counter. A nested start changes only the text and keeps range and
  // phase, and the first FLASH_EndProgress ends the whole progress.
  if (_P.Active != 0) {
    PROGRESS_SetInfo(_P.pInst, sText);
    return;
  }
  _P.Active = 1;
  _P.Phase = 0;
  PROGRESS_SetRange(_P.pInst, 0, 100);
}

void FLASH_EndProgress(const char* sText) {
  // After an error the closing text is left out, but the progress is ended in either case.
  if (_P.Active != 0 && APP_HasError() == 0) {
    PROGRESS_SetInfo(_P.pInst, sText);
  }
  _P.Active = 0;
}

// Only the value 1 counts as canceled, so any other result lets the work go on.
int FLASH_IsCanceled(void*) { return PROGRESS_IsCanceled(_P.pInst) == 1 ? 1 : 0; }

int TARGET_CheckContinue(void) {
  if (APP_HasError() != 0) {
    return 0;
  }
  return PROGRESS_IsCanceled(_P.pInst) == 1 ? 0 : 1;
}

int FLASH_GetTargetInfo(FLASH_TARGET_INFO* pInfo) {
  if (pInfo == nullptr) {
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  PROJ_CPU Cpu;
  PROJ_GetCpuSettings(&Cpu);
  ZELVO_DEVICE_INFO Dev;
  std::memset(&Dev, 0, sizeof(Dev));
  Dev.SizeOfStruct = sizeof(Dev);
  // A failed device query leaves CoreId at 0 and is not reported as an error. The additional
  // memory fields also stay 0, as nothing here sets them.
  if (VEZOREVI_DEVICE_GetInfo((int)Cpu.DeviceIndex, &Dev) >= 0) {
    pInfo->CoreId = Dev.Core;
  }
  pInfo->BigEndian = Cpu.EndianMode;
  pInfo->RAMAddr = Cpu.RAMAddr;
  pInfo->RAMSize = Cpu.RAMSize;
  return 0;
}

int TARGET_ReadMemEx(uint32_t Addr, uint32_t NumBytes, void* pBuffer) {
  return VEZOREVI_ReadMemEx(Addr, NumBytes, pBuffer, 0);
}
