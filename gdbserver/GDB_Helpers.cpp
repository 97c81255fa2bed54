/* GDB_Helpers: the small coders and matchers the packet handlers share:
 * table-driven hex coding, overflow-checked hex numbers, thread ids,
 * case-insensitive matches of query names. Packet text is outside input:
 * nothing here reads past the text's NUL or writes past a given count. */
#include <cstring>

#include "GDB.h"
#include "GDBSRV_Internal.h"
#include "GDB_Internal.h"
#include "LOG.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

struct HEX_TABLE {
  char ac[256][2];
  HEX_TABLE() {
    static const char acDigit[] = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
      ac[i][0] = acDigit[i >> 4];
      ac[i][1] = acDigit[i & 15];
    }
  }
};
const HEX_TABLE _Hex;

}  // namespace

void GDB_EncodeHex(char* pDest, const uint8_t* pData, uint32_t NumBytes) {
  for (uint32_t i = 0; i < NumBytes; ++i) {
    std::memcpy(pDest + 2 * i, _Hex.ac[pData[i]], 2);
  }
}

int GDB_SendHexPacket(GDB_CONTEXT* pCtx, const uint8_t* pData, uint32_t NumBytes) {
  char* pOut = NumBytes <= 0x7FFFFFFFu ? GDB_GetSendBuffer(pCtx, 2 * NumBytes) : nullptr;
  if (pOut == nullptr) {
    return -1;
  }
  GDB_EncodeHex(pOut, pData, NumBytes);
  return GDB_SendPacketBuffer(pCtx, 2 * NumBytes);
}

int GDB_DecodeHex(uint8_t* pDest, const char* sHex, uint32_t NumBytes) {
  for (uint32_t i = 0; i < NumBytes; ++i) {
    int h = UTIL_HexCharToVal((unsigned char)sHex[2 * i]);
    int l = h >= 0 ? UTIL_HexCharToVal((unsigned char)sHex[2 * i + 1]) : -1;
    if (l < 0) {
      return -1;
    }
    pDest[i] = (uint8_t)(h * 16 + l);
  }
  return 0;
}

int GDB_ParseHex64(const char** ppCursor, uint64_t* pValue) {
  const char* s = *ppCursor;
  uint64_t v = 0;
  int n = 0;
  for (int d; (d = UTIL_HexCharToVal((unsigned char)*s)) >= 0; ++s) {
    if (v >> 60) {
      return -1;  /* more than 64 bits */
    }
    v = (v << 4) | (uint64_t)d;
    ++n;
  }
  if (n == 0) {
    return -1;
  }
  *pValue = v;
  *ppCursor = s;
  return 0;
}

int GDB_ParseThreadId(const char* sText, uint32_t* pId) {
  if (std::strcmp(sText, "-1") == 0) {
    *pId = 0xFFFFFFFFu;
    return 0;
  }
  const char* s = sText;
  uint64_t v = 0;
  if (GDB_ParseHex64(&s, &v) != 0 || *s != '\0' || v > 0xFFFFFFFFu) {
    return -1;
  }
  *pId = (uint32_t)v;
  return 0;
}

int GDB_HasPrefix(const char* sText, const char* sPrefix) {
  return UTIL_CompareNoCaseN(sText, sPrefix, (uint32_t)std::strlen(sPrefix)) == 0;  /* stops at sText's end */
}

int GDB_IsWhole(const char* sText, const char* sWord) {
  size_t n = std::strlen(sWord);
  return UTIL_CompareNoCaseN(sText, sWord, (uint32_t)n) == 0 && sText[n] == '\0';
}

void GDB_FormatAddr(char* sBuf, uint32_t BufSize, uint64_t Addr) { UTIL_FormatAddr0x(sBuf, BufSize, Addr); }

int GDB_IsCortexM(void) {
  uint32_t f = TGT_GetFamily();
  return f == 1 || f == 3 || f == 6 || f == 14;
}

int GDB_IsOutputOn(void) { return GDBSRV_IsConsoleOn() || LOG_IsOn(); }

namespace {

/* An address after the packet letter: 0 and *pAddr, 1 when there is none,
 * -1 when it is no hex number. */
int _ResumeAddr(const char* sAddr, uint64_t* pAddr) {
  if (sAddr[0] == '\0') {
    return 1;
  }
  const char* s = sAddr;
  return GDB_ParseHex64(&s, pAddr) == 0 && *s == '\0' ? 0 : -1;
}

}  // namespace

bool GDB_ApplyResumeAddr(GDB_CONTEXT* pCtx, const char* sAddr) {
  uint64_t Addr = 0;
  int r = _ResumeAddr(sAddr, &Addr);
  if (r < 0) {
    GDB_SendError(pCtx, 1);
    return false;
  }
  if (r == 0) {
    TGT_WritePC(Addr);
  }
  return true;
}

const char* GDB_SkipSignal(const char* sText) {
  while (UTIL_HexCharToVal((unsigned char)*sText) >= 0) {
    ++sText;
  }
  return *sText == ';' ? sText + 1 : sText;  /* only a separator is skipped, never the packet's end */
}
