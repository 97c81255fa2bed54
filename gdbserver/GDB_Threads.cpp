/* GDB_Threads: the thread packets ("T", "H", qC, qfThreadInfo,
 * qThreadExtraInfo), the symbol lookup ("qSymbol") that readies an RTOS
 * plug-in for a connection, and the registers of RTOS threads. Without a
 * ready plug-in the target has the single thread 0xDEAD. */
#include <cstring>
#include <string>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "RTOS.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kMaxSymbolText = 127;  /* longest symbol name GDB's answer may carry */

// The context keeps the table as an untyped pointer. GDB_HandleSymbol fills it before the walk
// starts, so it is not null here.
RTOS_SYMBOLS* _Symbols(GDB_CONTEXT* pCtx) { return static_cast<RTOS_SYMBOLS*>(pCtx->pRTOSSymbols); }

/* The symbol of GDB's answer "<addr>:<hex name>": true when the name decodes. */
bool _DecodeAnswer(const char* sText, uint32_t* pAddr, char* acName, uint32_t NameSize) {
  // The caller must have made sure that the text contains a ':'.
  const char* pColon = std::strchr(sText, ':');
  const char* s = sText;
  uint64_t Addr = 0;
  // An address that is empty, unreadable or wider than 32 bits counts as 0, yet the answer can
  // still be valid. That lets GDB_HandleSymbol tell a symbol that was not found from an answer
  // that does not belong to the request.
  if (pColon == sText || GDB_ParseHex64(&s, &Addr) != 0 || s != pColon || Addr > 0xFFFFFFFFu) {
    Addr = 0;  /* empty or unreadable: not found */
  }
  *pAddr = (uint32_t)Addr;
  const char* sHex = pColon + 1;
  size_t n = std::strlen(sHex);
  // Two digits make one character, so an odd count is refused: "6d61696e" has 8 digits and gives
  // "main". The last size test leaves room for the NUL.
  if (n == 0 || n % 2 != 0 || n / 2 > kMaxSymbolText || n / 2 >= NameSize ||
      GDB_DecodeHex(reinterpret_cast<uint8_t*>(acName), sHex, (uint32_t)(n / 2)) != 0) {
    return false;
  }
  acName[n / 2] = '\0';
  return std::strlen(acName) == n / 2;  /* no NUL inside */
}

/* Asks GDB for the current symbol, or ends the lookup. */
void _RequestNext(GDB_CONTEXT* pCtx) {
  // A missing mandatory symbol ends the lookup with OK but leaves RTOSReady at 0, so the
  // connection goes on with the single thread.
  if (pCtx->RTOSSymbolMissing) {
    GDB_SendOK(pCtx);
    return;
  }
  // Only here does the plug-in become ready: every table entry has been answered and no mandatory
  // one was missing.
  if (pCtx->RTOSSymbolIndex >= pCtx->NumRTOSSymbols) {
    OUT_Printf("All mandatory symbols successfully loaded.\n");
    pCtx->RTOSReady = 1;
    GDB_SendOK(pCtx);
    return;
  }
  const char* sName = _Symbols(pCtx)[pCtx->RTOSSymbolIndex].name;
  size_t n = std::strlen(sName);
  if (n > RTOS_PLUGIN_MAX_SYMBOL_NAME) {
    OUT_Warning("Symbol name to long: %s", sName);
    // The flag makes this end final until GDB offers a new lookup; later answers get OK from the
    // test at the top.
    pCtx->RTOSSymbolMissing = 1;
    GDB_SendEmpty(pCtx);
    return;
  }
  // Room for the 8 characters of the prefix, two digits per name character and the NUL. A name of
  // 4 characters puts the NUL at index 16.
  char ac[8 + 2 * RTOS_PLUGIN_MAX_SYMBOL_NAME + 1];
  std::memcpy(ac, "qSymbol:", 8);
  GDB_EncodeHex(ac + 8, reinterpret_cast<const uint8_t*>(sName), (uint32_t)n);
  ac[8 + 2 * n] = '\0';
  GDB_SendPacketStr(pCtx, ac);
}

// The plug-in is asked only when it is ready. Ready but without threads is treated like having no
// plug-in.
bool _HasThreads(GDB_CONTEXT* pCtx) { return pCtx->RTOSReady && RTOS_CallGetNumThreads() > 0; }

}  // namespace

// Runs the symbol lookup as a dialogue: each packet from GDB stores at most one address, and
// _RequestNext replies with the next request or the end. The position is kept in the context
// between packets.
void GDB_HandleSymbol(GDB_CONTEXT* pCtx, const char* sText) {
  if (RTOS_Prepare() == 0) {
    GDB_SendOK(pCtx);
    return;
  }
  // The table is fetched once and then kept in the context; a new offer from GDB restarts the walk
  // over the same table.
  if (pCtx->pRTOSSymbols == nullptr) {
    uint32_t n = 0;
    RTOS_SYMBOLS* pa = RTOS_CallGetSymbols(&n);
    if (pa == nullptr) {
      GDB_SendOK(pCtx);
      return;
    }
    pCtx->pRTOSSymbols = pa;
    pCtx->NumRTOSSymbols = n;
    pCtx->RTOSSymbolIndex = 0;
    pCtx->RTOSSymbolMissing = 0;
  }
  if (std::strchr(sText, ':') == nullptr || std::strcmp(sText, ":") == 0) {
    /* "qSymbol::": GDB offers to look symbols up; the walk starts over */
    pCtx->RTOSSymbolIndex = 0;
    pCtx->RTOSSymbolMissing = 0;
    // The plug-in stays unready until the new walk is complete, so thread packets see the single
    // thread meanwhile.
    pCtx->RTOSReady = 0;
    _RequestNext(pCtx);
    return;
  }
  uint32_t Addr = 0;
  char acName[kMaxSymbolText + 1];
  if (pCtx->RTOSSymbolMissing || pCtx->RTOSSymbolIndex >= pCtx->NumRTOSSymbols) {
    _RequestNext(pCtx);  /* the lookup has ended: its end again */
    return;
  }
  RTOS_SYMBOLS& Sym = _Symbols(pCtx)[pCtx->RTOSSymbolIndex];
  if (!_DecodeAnswer(sText, &Addr, acName, sizeof(acName)) ||
      UTIL_CompareNoCaseN(acName, Sym.name, (uint32_t)std::strlen(Sym.name)) != 0) {
    _RequestNext(pCtx);  /* not an answer to this request: the same request again */
    return;
  }
  OUT_Printf("Received symbol: %s (0x%.8X)\n", acName, Addr);
  Sym.address = Addr;
  // An optional symbol may keep address 0 and the walk goes on. A mandatory one at 0 sets the flag
  // that makes _RequestNext stop asking.
  if (Sym.optional == 0 && Addr == 0) {
    OUT_Error("Mandatory symbol %s not found.", Sym.name);
    pCtx->RTOSSymbolMissing = 1;
  }
  // Must advance before _RequestNext, which asks for the entry at this index.
  ++pCtx->RTOSSymbolIndex;
  _RequestNext(pCtx);
}

void GDB_HandleThreadAlive(GDB_CONTEXT* pCtx, const char* sText) {
  uint32_t Id = 0;
  if (GDB_ParseThreadId(sText, &Id) != 0) {
    OUT_Error("Got invalid thread id: %s", sText);
    GDB_SendError(pCtx, 1);
    return;
  }
  bool Alive = false;
  if (_HasThreads(pCtx)) {
    uint32_t n = RTOS_CallGetNumThreads();
    for (uint32_t i = 0; i < n && !Alive; ++i) {
      Alive = RTOS_CallGetThreadId(i) == Id;
    }
  } else {
    // Without plug-in threads, 0 and 0xFFFFFFFF are accepted beside the id of the single thread.
    Alive = Id == 0 || Id == GDB_THREAD_ID || Id == 0xFFFFFFFFu;
  }
  if (Alive) {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}

void GDB_HandleSetThread(GDB_CONTEXT* pCtx, const char* sText) {
  char Op = sText[0];
  uint32_t Id = 0;
  if (Op == '\0' || GDB_ParseThreadId(sText + 1, &Id) != 0) {
    // With empty text, sText + 1 would lie behind the terminator, so the text itself is printed.
    OUT_Error("Got invalid thread id: %s", Op != '\0' ? sText + 1 : sText);
    GDB_SendPacketStr(pCtx, "ENN");
    return;
  }
  // Only 'g' stores the thread, and without checking it against the plug-in's list. 'c' is
  // acknowledged but changes nothing. The next real stop replaces the stored thread when a plug-in
  // is ready.
  if (Op == 'g') {
    pCtx->RTOSThread = Id;
    GDB_SendOK(pCtx);
  } else if (Op == 'c') {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}

void GDB_HandleThreadList(GDB_CONTEXT* pCtx) {
  if (pCtx->ClientKind == GDB_CLIENT_XTGDB) {
    GDB_SendEmpty(pCtx);
    return;
  }
  if (!_HasThreads(pCtx)) {
    GDB_SendPacketStr(pCtx, "m0000dead");
    return;
  }
  uint32_t n = RTOS_CallGetNumThreads();
  // Each id costs 8 digits and one leading character, 'm' for the first and a comma for the
  // others, so n ids take exactly 9 * n characters: 3 ids take 27.
  n = n < GDB_PACKET_SIZE / 9 ? n : GDB_PACKET_SIZE / 9;  /* what one reply can carry */
  std::string s = "m";
  for (uint32_t i = 0; i < n; ++i) {
    char ac[12];
    UTIL_Snprintf(ac, sizeof(ac), i == 0 ? "%.8x" : ",%.8x", RTOS_CallGetThreadId(i));
    s += ac;
  }
  GDB_SendPacketStr(pCtx, s.c_str());
}

void GDB_HandleThreadExtraInfo(GDB_CONTEXT* pCtx, const char* sText) {
  if (!pCtx->RTOSReady) {
    GDB_SendEmpty(pCtx);
    return;
  }
  uint32_t Id = 0;
  if (GDB_ParseThreadId(sText, &Id) != 0) {
    OUT_Error("Got invalid thread id: %s", sText);
    GDB_SendError(pCtx, 1);
    return;
  }
  char acText[RTOS_PLUGIN_TEXT_SIZE];
  int r = RTOS_CallGetThreadDisplay(acText, Id);
  if (r < 0) {
    GDB_SendError(pCtx, 1);
    return;
  }
  // 0 means that the plug-in has no text for this thread, so a fixed one is sent; a negative
  // result is an error.
  if (r == 0) {
    UTIL_CopyString(acText, "???: State: Unknown, Prio: Unknown, Stack: Unknown", sizeof(acText));
  }
  uint32_t n = (uint32_t)strnlen(acText, sizeof(acText));  /* the text, whatever length the plug-in claimed */
  char acHex[2 * RTOS_PLUGIN_TEXT_SIZE];
  GDB_EncodeHex(acHex, reinterpret_cast<const uint8_t*>(acText), n);
  // acHex has no terminating NUL, so the length must be passed.
  GDB_SendPacket(pCtx, acHex, 2 * n);
}

int GDB_HandleCurrentThread(GDB_CONTEXT* pCtx) {
  if (!pCtx->RTOSReady) {
    return GDB_SendEmpty(pCtx);
  }
  char ac[16];
  UTIL_Snprintf(ac, sizeof(ac), "QC%.8X", RTOS_CallGetCurrentThreadId());
  return GDB_SendPacketStr(pCtx, ac);
}

void GDB_RefreshThreads(GDB_CONTEXT* pCtx, int TakeCurrent) {
  if (!pCtx->RTOSReady) {
    return;
  }
  RTOS_CallUpdateThreads();
  if (TakeCurrent) {
    // The list is updated first, so count and current thread belong to the present stop. With no
    // threads the selection becomes 0.
    pCtx->RTOSThread = RTOS_CallGetNumThreads() > 0 ? RTOS_CallGetCurrentThreadId() : 0;
  }
}

// Returns 0 with the value in the target's byte order, or -1 when the plug-in supplies none. The
// plug-in's text has the least significant byte first.
int GDB_RTOSReadReg(const REGTAB_GREG* pInfo, uint8_t* pBuf, uint32_t BufSize, uint32_t ThreadId) {
  if (GDB_IsFakeHalt() || pInfo->RTOSRegIndex == REGTAB_NO_RTOS_REG || pInfo->Size > BufSize) {
    return -1;
  }
  char acText[RTOS_PLUGIN_TEXT_SIZE];
  if (RTOS_CallGetThreadReg(acText, pInfo->RTOSRegIndex, ThreadId) < 0) {
    return -1;
  }
  uint32_t n = (uint32_t)strnlen(acText, sizeof(acText));
  if (n > 16) {
    OUT_Error("Internal error: Register '%s': RTOS plugin reports %u bytes register size which exceeds GDB Server "
              "internal buffer", pInfo->sName, n / 2);
    return -1;
  }
  // Two digits per byte: a 4-byte register needs exactly 8, so an empty text is refused here too.
  if (n != 2 * pInfo->Size) {
    OUT_Error("Internal error: Register '%s': RTOS plugin reports %u bytes register size, while GDB Server expects "
              "%u bytes", pInfo->sName, n / 2, pInfo->Size);
    return -1;
  }
  if (GDB_DecodeHex(pBuf, acText, pInfo->Size) != 0) {
    return -1;
  }
  // On a big-endian target the bytes are swapped end for end: 34 12 00 08 becomes 08 00 12 34.
  if (GDBSRV_GetSettings()->Endian != 0) {
    for (uint32_t i = 0; i < pInfo->Size / 2; ++i) {
      uint8_t b = pBuf[i];
      pBuf[i] = pBuf[pInfo->Size - 1 - i];
      pBuf[pInfo->Size - 1 - i] = b;
    }
  }
  // Must follow the swap, because the lowest byte is the last one on a big-endian target and the
  // first otherwise.
  if (GDB_IsCortexM() && pInfo->Index == TGT_GetPCIndex()) {
    pBuf[GDBSRV_GetSettings()->Endian != 0 ? pInfo->Size - 1 : 0] &= 0xFEu;  /* no Thumb bit in the PC */
  }
  return 0;
}

// Counterpart of GDB_RTOSReadReg: collects the value from target byte order and hands the plug-in
// 8 digits, least significant byte first. Big-endian 08 00 12 34 gives 0x08001234 and the text
// 34120008. A register below 4 bytes is padded with zeros.
int GDB_RTOSWriteReg(const REGTAB_GREG* pInfo, const uint8_t* pData, uint32_t Size, uint32_t ThreadId) {
  if (GDB_IsFakeHalt() || pInfo->RTOSRegIndex == REGTAB_NO_RTOS_REG) {
    return -1;
  }
  if (pInfo->Size > 4 || Size < pInfo->Size) {
    OUT_Error("Internal error: Register '%s': RTOS plugin cannot handle register sizes > 32-bit", pInfo->sName);
    return -1;
  }
  uint32_t v = 0;
  bool Big = GDBSRV_GetSettings()->Endian != 0;
  for (uint32_t i = 0; i < pInfo->Size; ++i) {
    v |= (uint32_t)pData[Big ? pInfo->Size - 1 - i : i] << (8 * i);
  }
  uint8_t ab[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  char acHex[9];
  GDB_EncodeHex(acHex, ab, 4);
  acHex[8] = '\0';
  return RTOS_CallSetThreadReg(acHex, pInfo->RTOSRegIndex, ThreadId);
}
