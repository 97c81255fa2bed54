/*
 * WEBRIN files: plain files leave as they are in pieces of the output
 * buffer's size; HTML files are scanned for include tags
 * <!--#exec cgi="NAME?PARAM"--> whose text the CGI call replaces. Decoded
 * paths that could leave the served files are refused before any open.
 */
#include <string.h>

#include "WEBRIN_Internal.h"

static const char _sTag[] = "<!--#exec cgi=\"";  /* 15 characters */
#define TAG_LEN 15
#define EXPAND_BUF 512

int WEBRIN__PathIsSafe(const char* pPath, int Len) {
  for (int i = 0; i < Len; ++i) {
    char c = pPath[i];
    if (c == 0 || c == '\\') return 0;
    if (i + 1 < Len && ((c == '.' && pPath[i + 1] == '.') || (c == '/' && pPath[i + 1] == '/'))) return 0;
  }
  return 1;
}

static int _Find(const char* p, uint32_t Len, const char* s, uint32_t n) {
  for (uint32_t i = 0; i + n <= Len; ++i) {
    if (memcmp(p + i, s, n) == 0) return (int)i;
  }
  return -1;
}

/* Bytes at the end of the buffer that could start a tag. */
static uint32_t _PartialTag(const char* p, uint32_t Len) {
  uint32_t Max = Len < TAG_LEN - 1 ? Len : TAG_LEN - 1;
  for (uint32_t k = Max; k > 0; --k) {
    if (memcmp(p + Len - k, _sTag, k) == 0) return k;
  }
  return 0;
}

static void _Expand(WEBRIN_CONNECTION* pConn, const WEBRIN_FS_API* pFS, void* hFile) {
  WEBRIN_OUTPUT* pOut = &pConn->Out;
  char acBuf[EXPAND_BUF];
  uint32_t Have = 0;
  uint32_t Off = 0;
  uint32_t Size = pFS->pfGetSize(hFile);
  while (!pOut->Failed) {
    if (Have < EXPAND_BUF && Off < Size) {
      uint32_t n = pFS->pfRead(hFile, acBuf + Have, Off, EXPAND_BUF - Have);
      if (n == 0) Size = Off;  // a short file ends here
      Off += n;
      Have += n;
    }
    int Eof = Off >= Size;
    if (Have == 0) break;
    int t = _Find(acBuf, Have, _sTag, TAG_LEN);
    if (t < 0) {
      uint32_t Keep = Eof ? 0 : _PartialTag(acBuf, Have);
      WEBRIN_SendData(pOut, acBuf, Have - Keep);
      memmove(acBuf, acBuf + Have - Keep, Keep);
      Have = Keep;
      continue;
    }
    WEBRIN_SendData(pOut, acBuf, (uint32_t)t);
    memmove(acBuf, acBuf + t, Have - (uint32_t)t);
    Have -= (uint32_t)t;
    int e = _Find(acBuf + TAG_LEN, Have - TAG_LEN, "\"-->", 4);
    if (e < 0) {
      if (!Eof && Have < EXPAND_BUF) continue;  // read more of the tag
      WEBRIN_SendString(pOut, "Missing CGI end tag for: ");
      memmove(acBuf, acBuf + TAG_LEN, Have - TAG_LEN);
      Have -= TAG_LEN;
      continue;
    }
    char acCall[EXPAND_BUF];
    memcpy(acCall, acBuf + TAG_LEN, (uint32_t)e);
    acCall[e] = 0;
    char* sParam = strchr(acCall, '?');
    uint32_t NameLen = (uint32_t)e;
    if (sParam) {
      NameLen = (uint32_t)(sParam - acCall);
      *sParam++ = 0;
    }
    WEBRIN__EnsureHeader(pOut);
    WEBRIN__CallCGI(pConn, acCall, NameLen, sParam);
    uint32_t Drop = TAG_LEN + (uint32_t)e + 4;
    memmove(acBuf, acBuf + Drop, Have - Drop);
    Have -= Drop;
  }
}

void WEBRIN__SendFile(WEBRIN_CONNECTION* pConn, const WEBRIN_FS_API* pFS, void* hFile, int Expand) {
  WEBRIN_OUTPUT* pOut = &pConn->Out;
  if (Expand) {
    WEBRIN_SendHeader(pOut, nullptr, nullptr, 0);
    _Expand(pConn, pFS, hFile);
    return;
  }
  uint32_t Size = pFS->pfGetSize(hFile);
  pOut->ContentLength = (int32_t)Size;
  WEBRIN_SendHeader(pOut, nullptr, nullptr, 0);
  char acBuf[1460];
  uint32_t Piece = pOut->Capacity < sizeof(acBuf) ? pOut->Capacity : (uint32_t)sizeof(acBuf);
  for (uint32_t Off = 0; Off < Size && !pOut->Failed;) {
    uint32_t n = pFS->pfRead(hFile, acBuf, Off, Size - Off < Piece ? Size - Off : Piece);
    if (n == 0) {
      pOut->Failed = 1;  // the length was announced; a short file cannot be answered right
      break;
    }
    WEBRIN_SendData(pOut, acBuf, n);
    Off += n;
  }
}
