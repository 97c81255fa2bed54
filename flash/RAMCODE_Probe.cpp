/* RAMCODE_Probe: the one table through which both RAM-code engines (and
 * the algorithm types on top of them) reach the probe. It points at the program binding unless a test installed a
 * table of its own; only the flash operation's thread uses it. */
#include "PROBEDLL.h"
#include "RAMCODE_Internal.h"

namespace {

const RAMCODE_PROBE_API _Binding = {
    VEZOREVI_ReadMemEx, VEZOREVI_WriteMemEx,   VEZOREVI_WriteU32,     VEZOREVI_ReadReg,
    VEZOREVI_WriteReg,  ZELVO_ReadRegs_64,     ZELVO_WriteRegs_64,    VEZOREVI_WriteICEReg,
    VEZOREVI_Go,        VEZOREVI_GoIntDis,     VEZOREVI_Halt,         VEZOREVI_IsHalted,
    VEZOREVI_ReadRegs,  VEZOREVI_WriteRegs,    VEZOREVI_WA_AddRange,  VEZOREVI_WA_Restore,
    VEZOREVI_MeasureCPUSpeedEx,                ZELVO_GetpFunc,
    VEZOREVI_SetBP,     VEZOREVI_ClrBP,
};

const RAMCODE_PROBE_API* _pAPI = &_Binding;

}  // namespace

const RAMCODE_PROBE_API* RAMCODE_Probe(void) { return _pAPI; }

void RAMCODE_SetProbeAPI(const RAMCODE_PROBE_API* pAPI) { _pAPI = pAPI != nullptr ? pAPI : &_Binding; }

int RAMCODE_ReadMem(const RAMCODE_HANDLERS* pH, uint32_t Addr, uint32_t NumBytes, void* pDest) {
  if (NumBytes == 0) {
    return 0;
  }
  if (pH != nullptr && pH->pfReadMem != nullptr) {
    return pH->pfReadMem(Addr, NumBytes, pDest);
  }
  return _pAPI->pfReadMemEx(Addr, NumBytes, pDest, 0);
}

int RAMCODE_WriteAll(uint32_t Addr, uint32_t NumBytes, const void* pData) {
  if (NumBytes == 0) {
    return 1;
  }
  return _pAPI->pfWriteMemEx(Addr, NumBytes, pData, 0) == (int)NumBytes ? 1 : 0;
}
