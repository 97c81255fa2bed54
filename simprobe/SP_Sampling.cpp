/* SP_Sampling: the raw trace of the connected target. RAWTRACE_Control
 * command 2 answers the target's "trace_hz" (0: nothing measured), 0
 * starts and 1 stops; RAWTRACE_Read delivers a fixed pattern while started
 * (byte i = i & 0xFF, counted across reads). High-speed sampling is
 * SP_Hss.cpp. */
#include "SP.h"

int SPI_RAWTRACE_Control(uint32_t Cmd, uint64_t Arg) {
  (void)Arg;
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  switch (Cmd) {
    case 0:
      S.RawTraceOn = true;
      S.RawTraceBytes = 0;
      return 0;
    case 1:
      S.RawTraceOn = false;
      return 0;
    case 2:
      return (int)(pT->pConf->TraceHz & 0x7FFFFFFFu);
    default:
      return -1;
  }
}

int SPI_RAWTRACE_Read(uint8_t* pData, uint32_t NumBytes) {
  SP_SESSION& S = SP_Session();
  if (!S.RawTraceOn || (pData == nullptr && NumBytes > 0) || NumBytes > 0x7FFFFFFFu) {
    return -1;
  }
  for (uint32_t i = 0; i < NumBytes; ++i) {
    pData[i] = (uint8_t)(S.RawTraceBytes++ & 0xFF);
  }
  return (int)NumBytes;
}
