/*
 * The payload scrambler of commands 1 to 3: a chain of one byte, no
 * protection (its start value is public).
 */
#include "RSRV_Session.h"

void RSRV_EncodePayload(uint8_t* pData, uint32_t NumBytes) {
  uint8_t Prev = RSRV_SCRAMBLE_START;
  for (uint32_t i = 0; i < NumBytes; i++) {
    uint8_t In = pData[i];
    pData[i] = (uint8_t)(In ^ Prev);
    Prev = In;
  }
}

void RSRV_DecodePayload(uint8_t* pData, uint32_t NumBytes) {
  uint8_t Prev = RSRV_SCRAMBLE_START;
  for (uint32_t i = 0; i < NumBytes; i++) {
    Prev = (uint8_t)(pData[i] ^ Prev);
    pData[i] = Prev;
  }
}
