/*
 * Texts of the viewer's window: byte counts, coloured log lines, the
 * library's device names and the serial-number field. Every writer stays
 * inside the buffer it is given and leaves it zero-terminated.
 */
#include "QVIEW_WINTEXT.h"

#include <stdio.h>
#include <string.h>

// Turns byte counts and log lines into bounded display text, and parses a packed name list and a
// decimal serial number back out of raw text. The functions share no state and do not call one
// another, so they may be used in any order. Each one checks its main pointer first and returns
// without writing when it is null.
void QVIEW_FormatByteCount(uint32_t NumBytes, char* acBuf, size_t BufSize) {
  if (acBuf == nullptr || BufSize == 0) {
    return;
  }
  if (NumBytes < 1024u) {
    snprintf(acBuf, BufSize, "%u Bytes", NumBytes);
    return;
  }
  // The switch to MB comes at 1000 KB, not 1024: 1023999 gives "999.999 KB" and 1024000 gives
  // "0.976 MB".
  const uint32_t Unit = NumBytes < 1024000u ? 1024u : 1024u * 1024u;
  const uint32_t Frac = (uint32_t)(((uint64_t)(NumBytes % Unit) * 1000u) / Unit);
  snprintf(acBuf, BufSize, "%u.%.3u %s", NumBytes / Unit, Frac, Unit == 1024u ? "KB" : "MB");
}

void QVIEW_AppendColouredLine(char* acPending, size_t PendingSize, const char* sColour, const char* sPrefix,
                              const char* sText) {
  if (acPending == nullptr || PendingSize == 0) {
    return;
  }
  // One byte stays reserved for the terminator, so Len never passes PendingSize - 1 and Room below
  // cannot wrap around.
  size_t Len = strnlen(acPending, PendingSize - 1u);
  const char* aPart[] = {sColour, sPrefix, sText, "\r\n\033[0m"};
  for (const char* s : aPart) {
    if (s == nullptr) {
      continue;
    }
    const size_t n = strlen(s);
    const size_t Room = PendingSize - 1u - Len;
    const size_t Take = n < Room ? n : Room;
    memcpy(acPending + Len, s, Take);
    Len += Take;
  }
  acPending[Len] = '\0';
}

int QVIEW_ParseDeviceNames(const char* pBuf, size_t BufSize,
                           char aacName[QVIEW_MAX_DEVICE_NAMES][QVIEW_DEVICE_NAME_SIZE]) {
  if (pBuf == nullptr || aacName == nullptr) {
    return 0;
  }
  int NumNames = 0;
  size_t Off = 0;
  while (NumNames < QVIEW_MAX_DEVICE_NAMES && Off < BufSize && pBuf[Off] != '\0') {
    const size_t Len = strnlen(pBuf + Off, BufSize - Off);
    // Only the copy is cut; Off moves on by the full Len, so the rest of an overlong name is not
    // read as another name.
    const size_t Keep = Len < QVIEW_DEVICE_NAME_SIZE - 1u ? Len : QVIEW_DEVICE_NAME_SIZE - 1u;
    memcpy(aacName[NumNames], pBuf + Off, Keep);
    aacName[NumNames][Keep] = '\0';
    ++NumNames;
    Off += Len + 1u;   /* past the zero, or past the end of an unterminated last name */
  }
  return NumNames;
}

int QVIEW_ParseSerialNumber(const char* sText, uint32_t* pSerialNo) {
  if (sText == nullptr) {
    return 0;
  }
  const size_t Len = strlen(sText);
  // A sign, a space or a "0x" prefix makes the text a nickname, not a malformed number.
  if (Len == 0 || Len > 31u || strspn(sText, "0123456789") != Len) {
    return 0;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < Len; ++i) {
    v = v * 10u + (uint64_t)(sText[i] - '0');
    // Testing after each digit keeps v at or below 42949672959, so 31 digits cannot overflow the
    // 64-bit value.
    if (v > 0xFFFFFFFFu) {
      return -1;
    }
  }
  if (pSerialNo != nullptr) {
    *pSerialNo = (uint32_t)v;
  }
  return 1;
}
