/*
 * The sessions' probe transfers through the probe library, and the restore
 * of a client's interface speed when it takes the probe lock. The last
 * speed sent is one value for all sessions: a client that locks compares
 * its own speed with the one the probe got last, from whichever session.
 */
#include "RSRV_Session.h"
#include "PROBE.h"

int RSRV_ProbeRead(RSRV_SESSION* pSession, void* pBuffer, uint32_t NumBytes) {
  (void)pSession;
  return VEZOREVI_Communicate(nullptr, 0, pBuffer, (int32_t)NumBytes);
}

int RSRV_ProbeWrite(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes, uint8_t Flags) {
  (void)pSession;
  return VEZOREVI_CommunicateEx(pData, (int32_t)NumBytes, nullptr, 0, Flags);
}

int RSRV_ProbeWriteRead(RSRV_SESSION* pSession, const void* pData, uint32_t NumWrite, void* pBuffer,
                        uint32_t NumRead, uint8_t Flags) {
  (void)pSession;
  return VEZOREVI_CommunicateEx(pData, (int32_t)NumWrite, pBuffer, (int32_t)NumRead, Flags);
}

void RSRV_SendSetSpeed(uint32_t kHz) {
  uint8_t ab[3] = {5, (uint8_t)(kHz & 0xFF), (uint8_t)(kHz >> 8)};
  VEZOREVI_Communicate(ab, 3, nullptr, 0);
  RSRV_SetLastSpeedSent(kHz);
}

void RSRV_RestoreSpeed(RSRV_SESSION* pSession) {
  if (pSession->ClientSpeed == 0) {
    return;
  }
  uint32_t kHz = pSession->ClientSpeed == -1 ? 0xFFFFu : (uint32_t)pSession->ClientSpeed / 1000u;
  if (kHz != RSRV_GetLastSpeedSent()) {
    RSRV_SendSetSpeed(kHz);
  }
}
