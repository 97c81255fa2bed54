/* GDB_Breakpoints: "Z" and "z" (<type>,<addr>[,<kind>], hex): software
 * and hardware breakpoints (types 0, 1) and write, read and access
 * watchpoints (types 2 to 4). GDB gives the watched object's length as
 * kind; only lengths the comparators cover exactly (1, 2, 4 bytes) are
 * set, so a watch never silently misses part of its object. */
#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "TGT.h"

namespace {

/* The watch size for a kind, 0 when no comparator covers it. */
uint32_t _WatchSize(uint64_t Kind) {
  if (Kind < 2) {
    return 1;
  }
  return Kind == 2 ? 2 : Kind == 4 ? 4 : 0;
}

bool _Parse(const char* sText, uint64_t* pType, uint64_t* pAddr, uint64_t* pKind) {
  const char* s = sText;
  if (GDB_ParseHex64(&s, pType) != 0 || *s++ != ',' || GDB_ParseHex64(&s, pAddr) != 0) {
    return false;
  }
  *pKind = 4;
  if (*s == ',') {
    ++s;
    if (GDB_ParseHex64(&s, pKind) != 0) {
      return false;
    }
  }
  return (*s == '\0' || *s == ';') && *pType <= 4;
}

}  // namespace

void GDB_HandleBreakpoint(GDB_CONTEXT* pCtx, const char* sText, int Remove) {
  uint64_t Type = 0;
  uint64_t Addr = 0;
  uint64_t Kind = 0;
  if (!_Parse(sText, &Type, &Addr, &Kind)) {
    OUT_Error("Bad \"z\" or \"Z\" packet");
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_BeginLongOperation(pCtx);
  pCtx->TargetTouched = 1;
  int Ok = 0;
  if (Type <= 1) {
    uint32_t k = Kind > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)Kind;
    Ok = Remove ? TGT_ClrBPByAddr(Addr, k) : TGT_SetBP(Addr, k, (uint32_t)Type, 0) != 0;
  } else {
    uint32_t Size = _WatchSize(Kind);
    if (Size != 0 && Addr <= 0xFFFFFFFFu) {
      Ok = Remove ? TGT_ClrWPByAddr(Addr, Size) : TGT_SetWP((uint32_t)Addr, Size, (uint32_t)Type) != 0;
    }
  }
  GDB_EndLongOperation(pCtx);  /* before the reply: no keep-alive byte inside it */
  if (Ok) {
    GDB_SendOK(pCtx);
  } else {
    char acAddr[24];
    GDB_FormatAddr(acAddr, sizeof(acAddr), Addr);
    OUT_Error("Failed to set breakpoint at %s", acAddr);
    GDB_SendError(pCtx, 1);
  }
}
