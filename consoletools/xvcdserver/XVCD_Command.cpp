/* XVCD_Command: one XVC command from the start of the received bytes: the
 * name up to its ":" (1 to 15 characters, any case), the command table and
 * the three handlers. A command is consumed whole or not at all, so the
 * byte stream stays in step however TCP cuts it. */
#include <string.h>

#include "UTIL.h"
#include "XVCD_Internal.h"

namespace {

const char kInfo[] = "xvcServer_v1.0:2048\n";

/* A handler gets the bytes after "name:" and answers XVCD_PARSE_ERROR, or
 * the number of those bytes it consumed (0: it needs more, nothing consumed)
 * with its reply length in *pReplyLen. */
typedef int HANDLER(const XVCD_HOOKS* pHooks, const uint8_t* pData, int NumBytes, uint8_t* pReply, int ReplySize,
                    int* pReplyLen);

int _GetInfo(const XVCD_HOOKS*, const uint8_t*, int, uint8_t* pReply, int ReplySize, int* pReplyLen) {
  int n = (int)sizeof(kInfo) - 1;
  if (ReplySize < n) {
    return XVCD_PARSE_ERROR;
  }
  memcpy(pReply, kInfo, (size_t)n);
  *pReplyLen = n;
  return 0;
}

/* The period the speed in kHz gives, in ns; 0 kHz (unknown) keeps Period. */
uint32_t _PeriodOf(uint32_t kHz, uint32_t Period) { return kHz != 0 ? 1000000u / kHz : Period; }

int _SetTck(const XVCD_HOOKS* pHooks, const uint8_t* pData, int NumBytes, uint8_t* pReply, int ReplySize,
            int* pReplyLen) {
  if (NumBytes < 4) {
    return 0;
  }
  if (ReplySize < 4) {
    return XVCD_PARSE_ERROR;
  }
  uint32_t Period = UTIL_LoadU32LE(pData);
  if (Period == 0) {
    /* no clock has a period of 0: tell the period now in effect, change nothing */
    if (pHooks->pfGetSpeed != nullptr) {
      Period = _PeriodOf(pHooks->pfGetSpeed(), 0);
    }
  } else if (pHooks->pfSetSpeed != nullptr) {
    Period = _PeriodOf(pHooks->pfSetSpeed(1000000u / Period), Period);
  }
  UTIL_StoreU32LE(pReply, Period);
  *pReplyLen = 4;
  return 4;
}

int _Shift(const XVCD_HOOKS* pHooks, const uint8_t* pData, int NumBytes, uint8_t* pReply, int ReplySize,
           int* pReplyLen) {
  if (pHooks->pfJtag == nullptr) {
    return XVCD_PARSE_ERROR;
  }
  if (NumBytes < 4) {
    return 0;
  }
  uint32_t NumBits = UTIL_LoadU32LE(pData);
  if (NumBits == 0) {
    return 4;  /* nothing to clock, nothing to answer: the next command follows the count */
  }
  uint64_t NumVecBytes = ((uint64_t)NumBits + 7) / 8;
  if (NumVecBytes > (uint64_t)ReplySize) {
    return XVCD_PARSE_ERROR;
  }
  int n = (int)NumVecBytes;
  if (NumBytes < 4 + 2 * n) {
    return 0;
  }
  pHooks->pfJtag(pData + 4 + n, pReply, pData + 4, NumBits);
  *pReplyLen = n;
  return 4 + 2 * n;
}

const struct {
  const char* sName;
  HANDLER* pfHandler;
} _aCommand[] = {
    {"getinfo", _GetInfo},
    {"settck", _SetTck},
    {"shift", _Shift},
};

bool _IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int XVCD_ParseCommand(const XVCD_HOOKS* pHooks, const uint8_t* pData, int NumBytes, uint8_t* pReply, int ReplySize,
                      int* pReplyLen) {
  *pReplyLen = 0;
  int i = 0;
  while (i < NumBytes && _IsBlank(pData[i])) {
    ++i;
  }
  int Start = i;
  while (i < NumBytes && pData[i] != ':' && !_IsBlank(pData[i]) && i - Start <= XVCD_MAX_NAME_LEN) {
    ++i;
  }
  int Len = i - Start;
  if (i >= NumBytes || pData[i] != ':' || Len < 1 || Len > XVCD_MAX_NAME_LEN) {
    return 0;  /* incomplete, too long, empty or not ended by ":": nothing consumed */
  }
  char acName[XVCD_MAX_NAME_LEN + 1];
  memcpy(acName, pData + Start, (size_t)Len);
  acName[Len] = 0;
  for (const auto& c : _aCommand) {
    if (UTIL_CompareNoCase(acName, c.sName) == 0) {
      int Head = i + 1;
      int r = c.pfHandler(pHooks, pData + Head, NumBytes - Head, pReply, ReplySize, pReplyLen);
      if (r < 0) {
        return XVCD_PARSE_ERROR;
      }
      if (r == 0 && *pReplyLen == 0) {
        return 0;  /* the handler needs more bytes */
      }
      return Head + r;
    }
  }
  return 0;  /* an unknown name is never consumed */
}
