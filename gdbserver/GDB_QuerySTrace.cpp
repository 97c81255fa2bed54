/* GDB_QuerySTrace: streaming trace ("KovrenSTRACE:"): its capabilities,
 * configuration, start and stop, reading items and the instruction
 * statistics of the unframed request. Counts a client chooses are bounded
 * before any size is computed from them (64-bit arithmetic). */
#include <cstring>
#include <vector>

#include "GDB.h"
#include "GDB_Internal.h"
#include "PROBE.h"
#include "SYS_MEM.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

// Keeps the sizes in _Read within 32 bits: at this limit the item buffer takes 4 MiB + 4 bytes and
// the reply 8 MiB + 8 characters.
constexpr uint32_t kMaxReadItems = 0x100000;   /* items of one "read" */
constexpr uint64_t kMaxStatsA = 0x100000;      /* the statistics request's count */
constexpr int32_t kCannotServe = -262;         /* the answer to a request that cannot be served */
constexpr char kStatsReq[] = "qKovrenSTRACE:GetInstStats:";
constexpr uint32_t kStatsReqLen = sizeof(kStatsReq) - 1;

struct LOCK {
  LOCK() { TGT_AcquireLock(); }
  ~LOCK() { TGT_ReleaseLock(); }
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
};

// Negative results are sent as their two's complement, so -1 arrives as "ffffffff".
void _Word(GDB_CONTEXT* pCtx, int32_t v) {
  char ac[16];
  UTIL_Snprintf(ac, sizeof(ac), "%.8x", (uint32_t)v);
  GDB_SendPacketStr(pCtx, ac);
}

// Unframed answer of four bytes, low byte first whatever the host's byte order: -262 is 0xFFFFFEFA
// and goes out as FA FE FF FF.
void _RawResult(GDB_CONTEXT* pCtx, int32_t v) {
  uint8_t ab[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  GDB_SendRawData(pCtx, ab, 4);
}

void _Read(GDB_CONTEXT* pCtx, const char* s) {
  uint64_t n = 0;
  if (GDB_ParseHex64(&s, &n) != 0) {
    _Word(pCtx, -1);
    return;
  }
  if (n > kMaxReadItems) {
    GDB_SendPacketStr(pCtx, "FFFFFFFF");
    return;
  }
  // The buffer stays with the connection and is replaced only when it is too small. TraceBufSize
  // counts items, not bytes.
  if (pCtx->apTraceBuf[0] == nullptr || pCtx->TraceBufSize < n) {
    SYS_MEM_Free(pCtx->apTraceBuf[0]);
    pCtx->apTraceBuf[0] = SYS_MEM_Alloc((uint32_t)(4 * n + 4), "GDB: STRACE items");
    // Must fall to 0 together with a null pointer, or the context would claim room it does not
    // have.
    pCtx->TraceBufSize = pCtx->apTraceBuf[0] != nullptr ? (uint32_t)n : 0;
    if (pCtx->apTraceBuf[0] == nullptr) {
      GDB_SendPacketStr(pCtx, "FFFFFFFF");
      return;
    }
  }
  uint32_t* paItem = static_cast<uint32_t*>(pCtx->apTraceBuf[0]);
  int r;
  {
    LOCK Lock;
    r = ZELVO_STRACE_Read(paItem, (uint32_t)n);
  }
  if (r < 0) {
    _Word(pCtx, r);
    return;
  }
  // Limits the library's count to what was asked for, so the loop below stays inside the item
  // buffer.
  uint32_t Count = (uint32_t)r < n ? (uint32_t)r : (uint32_t)n;
  // Eight digits for the count and eight for each item: 3 items make 32 characters.
  char* pOut = GDB_GetSendBuffer(pCtx, 8 * Count + 8);
  if (pOut == nullptr) {
    GDB_SendPacketStr(pCtx, "FFFFFFFF");
    return;
  }
  UTIL_Snprintf(pOut, 9, "%.8X", Count);
  for (uint32_t i = 0; i < Count; ++i) {
    UTIL_Snprintf(pOut + 8 + 8 * i, 9, "%.8X", paItem[i]);
  }
  GDB_SendPacketBuffer(pCtx, 8 * Count + 8);
}

}  // namespace

// Works on the raw packet instead of a text argument, because the 12 binary bytes behind the
// request name may contain zeros. Both numbers in them are little-endian: a 32-bit type, then a
// 64-bit value.
void GDB_HandleKovrenSTraceStats(GDB_CONTEXT* pCtx) {
  const char* p = pCtx->pCurPacket;
  if (p == nullptr || pCtx->CurPacketLen < kStatsReqLen + 12) {
    _RawResult(pCtx, kCannotServe);
    return;
  }
  const uint8_t* pBin = reinterpret_cast<const uint8_t*>(p + kStatsReqLen);
  int32_t Type = (int32_t)((uint32_t)pBin[0] | (uint32_t)pBin[1] << 8 | (uint32_t)pBin[2] << 16 | (uint32_t)pBin[3] << 24);
  uint64_t Value = 0;
  for (int i = 7; i >= 0; --i) {
    Value = (Value << 8) | pBin[4 + i];
  }
  // The upper half of the value is the count and the lower half goes to the library separately:
  // 0x0000000208000000 gives a = 2 and 0x08000000.
  uint64_t a = Value >> 32;
  uint64_t NumItems;
  // The type decides how many 8-byte items the answer holds. With a = 2, type 1 gives 2 items,
  // type 9 gives 2 * 2 + 2 = 6 and type 11 gives 3 * 2 + 3 = 9. Type 3 and those outside 0 to 11
  // are refused.
  if (Type >= 0 && Type <= 2) {
    NumItems = a;
  } else if (Type >= 4 && Type <= 7) {
    a = 0;
    NumItems = 1;
  } else if (Type >= 8 && Type <= 10) {
    NumItems = 2 * a + 2;
  } else if (Type == 11) {
    NumItems = 3 * a + 3;
  } else {
    _RawResult(pCtx, kCannotServe);
    return;
  }
  // Must stay ahead of the allocation. The item count above cannot overflow, as it is computed in
  // 64 bits from a 32-bit a.
  if (a > kMaxStatsA) {
    _RawResult(pCtx, kCannotServe);
    return;
  }
  // Four bytes for the result, then the items: 6 items make 52 bytes. The full length is sent even
  // when the result is negative.
  std::vector<uint8_t> Answer((size_t)(4 + 8 * NumItems), 0);
  int r;
  {
    LOCK Lock;
    r = ZELVO_STRACE_GetInstStats(Answer.data() + 4, (uint32_t)Value, (uint32_t)a, 8, Type);
  }
  for (int i = 0; i < 4; ++i) {
    Answer[(size_t)i] = (uint8_t)((uint32_t)r >> (8 * i));
  }
  GDB_SendRawData(pCtx, Answer.data(), (uint32_t)Answer.size());  /* unframed, as the debuggers expect */
}

void GDB_HandleKovrenSTrace(GDB_CONTEXT* pCtx, const char* sText) {
  if (GDB_IsWhole(sText, "caps")) {
    GDB_SendPacketStr(pCtx, "config;start;stop;read;GetInstStats");
  } else if (GDB_HasPrefix(sText, "config:")) {
    LOCK Lock;
    _Word(pCtx, ZELVO_STRACE_Config(sText + 7));
  } else if (GDB_HasPrefix(sText, "start")) {
    LOCK Lock;
    _Word(pCtx, ZELVO_STRACE_Start());
  } else if (GDB_HasPrefix(sText, "stop")) {
    LOCK Lock;
    _Word(pCtx, ZELVO_STRACE_Stop());
  } else if (GDB_HasPrefix(sText, "read:")) {
    _Read(pCtx, sText + 5);
  } else if (GDB_HasPrefix(sText, "GetInstStats:")) {
    GDB_HandleKovrenSTraceStats(pCtx);
  } else {
    GDB_SendEmpty(pCtx);
  }
}
