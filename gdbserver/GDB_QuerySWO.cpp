/* GDB_QuerySWO: the extension query "KovrenSWO:": starting and stopping
 * SWO capture through the target layer, the bytes waiting in the SWO
 * buffer and taking them, and the probe's SWO speed information. */
#include <cstring>
#include <vector>

#include "GDB.h"
#include "GDB_Internal.h"
#include "SWO.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

// 64 MiB, checked before the buffer is allocated.
constexpr uint64_t kMaxSWORead = 0x4000000;

// Unlike a count, a failure has no number in the reply: a negative value becomes the empty packet,
// while 0 is sent as "00000000".
void _Word(GDB_CONTEXT* pCtx, int v) {
  if (v < 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  char ac[16];
  UTIL_Snprintf(ac, sizeof(ac), "%.8x", (uint32_t)v);
  GDB_SendPacketStr(pCtx, ac);
}

// Expects "Encoding:Frequency" in hexadecimal: "0:1E8480" selects encoding 0 at 2000000 Hz. Both
// must fit into 32 bits, as the structure's fields are filled by casts.
void _Start(GDB_CONTEXT* pCtx, const char* s) {
  uint64_t Encoding = 0, Freq = 0;
  if (GDB_ParseHex64(&s, &Encoding) != 0 || Encoding > 0xFFFFFFFFu || *s++ != ':' ||
      GDB_ParseHex64(&s, &Freq) != 0 || Freq > 0xFFFFFFFFu) {
    GDB_SendEmpty(pCtx);
    return;
  }
  // A capture that still runs is ended first, so a new start can change its settings. The result
  // is ignored: only the start decides the reply.
  TGT_SWOControl(TGT_SWO_CMD_STOP, nullptr);
  TGT_SWO_START_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  // The structure is zeroed first, then its size is set, so fields not assigned here reach the
  // target layer as 0.
  Info.SizeOfStruct = sizeof(Info);
  Info.Encoding = (uint32_t)Encoding;
  Info.FrequencyHz = (uint32_t)Freq;
  if (TGT_SWOControl(TGT_SWO_CMD_START, &Info) < 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  GDB_SendOK(pCtx);
}

void _Read(GDB_CONTEXT* pCtx, const char* s) {
  uint64_t n = 0;
  if (GDB_ParseHex64(&s, &n) != 0 || n > kMaxSWORead) {
    GDB_SendEmpty(pCtx);
    return;
  }
  std::vector<uint8_t> Data;
  try {
    Data.resize((size_t)n);
  } catch (const std::bad_alloc&) {
    GDB_SendEmpty(pCtx);
    return;
  }
  int Got = SWO_Read(Data.data(), (uint32_t)n);
  if (Got < 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  // Sends the bytes really taken from the buffer, which may be fewer than the n requested.
  if (GDB_SendHexPacket(pCtx, Data.data(), (uint32_t)Got) < 0) {
    GDB_SendEmpty(pCtx);
  }
}

void _SpeedInfo(GDB_CONTEXT* pCtx, const char* s) {
  uint64_t Interface = 1;
  // Only interface 0 is answered; any other number or a missing one gets the empty packet.
  if (GDB_ParseHex64(&s, &Interface) != 0 || Interface != 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  TGT_SWO_SPEED_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  if (TGT_SWOControl(TGT_SWO_CMD_SPEED_INFO, &Info) < 0) {
    GDB_SendEmpty(pCtx);
    return;
  }
  char ac[32];
  // Two groups of eight digits and a comma take 17 characters, base frequency first.
  UTIL_Snprintf(ac, sizeof(ac), "%.8x,%.8x", Info.BaseFreqHz, Info.MinDiv);
  GDB_SendPacketStr(pCtx, ac);
}

}  // namespace

void GDB_HandleKovrenSWO(GDB_CONTEXT* pCtx, const char* sText) {
  if (GDB_HasPrefix(sText, "start:")) {
    _Start(pCtx, sText + 6);
  } else if (GDB_HasPrefix(sText, "stop")) {
    _Word(pCtx, TGT_SWOControl(TGT_SWO_CMD_STOP, nullptr));
  } else if (GDB_HasPrefix(sText, "GetNumBytes")) {
    _Word(pCtx, SWO_GetNumBytes());
  } else if (GDB_HasPrefix(sText, "read:")) {
    _Read(pCtx, sText + 5);
  } else if (GDB_HasPrefix(sText, "GetSpeedInfo:")) {
    _SpeedInfo(pCtx, sText + 13);
  } else {
    GDB_SendEmpty(pCtx);
  }
}
