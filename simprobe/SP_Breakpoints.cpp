/* SP_Breakpoints: code breakpoints and data watchpoints of the connected
 * core. Handles are small positive integers, never reused in a session.
 * Breakpoints on flash take a hardware unit (bp_units of the target) unless
 * "EnableFlashBPs" is set; breakpoints on RAM are unlimited. Each
 * watchpoint takes one of the wp_units comparators. */
#include <cstring>
#include <iterator>

#include "SP.h"

namespace {

SP_TARGET* _Target() { return SP_ConnectedTarget(); }

// Returns the handle, or 0 on failure. Every check, and the core's own acceptance, comes before
// the first change, so a refused breakpoint leaves the handle counter, the maps and the unit count
// as they were.
int _SetBP(uint64_t Addr64, uint32_t Type) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return 0;
  }
  if (Addr64 > 0xFFFFFFFFull) {
    SP_ErrorOut("Cannot set a breakpoint at 0x%llX: outside the 32-bit address space", (unsigned long long)Addr64);
    return 0;
  }
  // Bit 0 is dropped, so 0x08000101 and 0x08000100 name the same breakpoint; _FindBP masks the
  // same way.
  uint32_t Addr = (uint32_t)Addr64 & ~1u;
  auto itAddr = pT->BPByAddr.find(Addr);
  // Setting an address twice yields the first handle again: no second unit is taken and the first
  // Type stays.
  if (itAddr != pT->BPByAddr.end()) {
    return itAddr->second;
  }
  // The choice is stored with the breakpoint, so _ClrBP returns exactly the unit that was taken
  // even if FlashBPs changes in between.
  bool HW = pT->Bus.IsFlash(Addr) && !SP_Session().FlashBPs;
  if (HW && pT->NumHWBPs >= pT->pConf->BPUnits) {
    SP_ErrorOut("Cannot set a breakpoint at 0x%08X: all %u hardware breakpoint units are in use", Addr,
                pT->pConf->BPUnits);
    return 0;
  }
  int32_t Handle = SP_Session().NextHandle;
  if (pT->pCore->AddCodeBP(Handle, Addr) != 0) {
    SP_ErrorOut("Cannot set a breakpoint at 0x%08X: the core does not execute code", Addr);
    return 0;
  }
  // The number is used up only once the core has accepted the breakpoint. Watchpoints draw from
  // the same counter, so a handle never names both kinds.
  SP_Session().NextHandle++;
  pT->BPs[Handle] = {Addr, Type, HW};
  pT->BPByAddr[Addr] = Handle;
  pT->NumHWBPs += HW ? 1u : 0u;
  return Handle;
}

// Removes the breakpoint from the core and from all three maps. The entry in BPs goes last because
// its address and HW flag are still needed for the other steps.
int _ClrBP(SP_TARGET* pT, int32_t Handle) {
  auto it = pT->BPs.find(Handle);
  if (it == pT->BPs.end()) {
    return -1;
  }
  pT->pCore->RemoveCodeBP(Handle);
  pT->BPByAddr.erase(it->second.Addr);
  pT->NumHWBPs -= it->second.HW ? 1u : 0u;
  pT->BPs.erase(it);
  // Several slots can hold one handle, as SetBP of slots 0 and 1 at the same address shares it, so
  // the scan goes through all slots. Clearing either slot therefore clears both.
  for (auto i = pT->IndexedBPs.begin(); i != pT->IndexedBPs.end();) {
    i = i->second == Handle ? pT->IndexedBPs.erase(i) : std::next(i);
  }
  return 0;
}

/* Clears the breakpoint set under a numbered slot of SetBP, if any. */
void _ClrIndexedBP(SP_TARGET* pT, uint32_t BPIndex) {
  auto it = pT->IndexedBPs.find(BPIndex);
  if (it != pT->IndexedBPs.end()) {
    // _ClrBP takes the handle by value and erases this slot itself, so the iterator must not be
    // used afterwards.
    _ClrBP(pT, it->second);
  }
}

int _FindBP(uint64_t Addr) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return 0;
  }
  // An address above 32 bits is a miss; cut to 32 bits, 0x100000100 would wrongly match a
  // breakpoint at 0x100.
  auto it = Addr <= 0xFFFFFFFFull ? pT->BPByAddr.find((uint32_t)Addr & ~1u) : pT->BPByAddr.end();
  return it != pT->BPByAddr.end() ? it->second : 0;
}

/* Sets a watchpoint; its handle, or -1. */
int32_t _SetWatch(SP_WATCH W) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return -1;
  }
  // The mask of taken comparators is rebuilt from the live watchpoints, so clearing one frees its
  // unit with no further bookkeeping. With units 0 and 2 in use the mask is 5 and the search below
  // picks unit 1.
  uint32_t Used = 0;
  for (const auto& kv : pT->WPs) {
    Used |= 1u << kv.second.Unit;
  }
  uint32_t Unit = 0;
  // The limit of 32 is tested before the shift, which would be undefined for a 32-bit value at 32.
  while (Unit < pT->pConf->WPUnits && Unit < 32 && (Used & (1u << Unit))) {
    ++Unit;
  }
  if (Unit >= pT->pConf->WPUnits || Unit >= 32) {
    SP_ErrorOut("Cannot set a watchpoint at 0x%08X: all %u watchpoint units are in use", W.Addr,
                pT->pConf->WPUnits);
    return -1;
  }
  // The handle goes into the record before the core gets it, since RemoveWatch later names the
  // watchpoint by that number.
  W.Handle = SP_Session().NextHandle;
  if (pT->pCore->AddWatch(W) != 0) {
    SP_ErrorOut("Cannot set a watchpoint at 0x%08X: the core does not execute code", W.Addr);
    return -1;
  }
  SP_Session().NextHandle++;
  pT->WPs[W.Handle] = {W, Unit};
  return W.Handle;
}

/* Clears one watchpoint, or all for -1; 0, or -1 for an unknown handle. */
int _ClrWatch(int32_t Handle) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return -1;
  }
  if (Handle == -1) {
    // The map is emptied only after the loop, as erasing the current entry would break the
    // iteration.
    for (const auto& kv : pT->WPs) {
      pT->pCore->RemoveWatch(kv.first);
    }
    pT->WPs.clear();
    return 0;
  }
  auto it = pT->WPs.find(Handle);
  if (it == pT->WPs.end()) {
    return -1;
  }
  pT->pCore->RemoveWatch(Handle);
  pT->WPs.erase(it);
  return 0;
}

}  // namespace

void SP_ClearBreakpoints(SP_TARGET* pT) {
  // _ClrBP erases the entry, so the loop takes the new first one each time. Going through it also
  // gives back the hardware units, which clearing the map alone would not.
  while (!pT->BPs.empty()) {
    _ClrBP(pT, pT->BPs.begin()->first);
  }
  pT->IndexedBPs.clear();
}

int SPI_SetBPEx(uint32_t Addr, uint32_t Type) { return _SetBP(Addr, Type); }
int SPI_SetBPEx_64(uint64_t Addr, uint32_t Type) { return _SetBP(Addr, Type); }

void SPI_SetBP(uint32_t BPIndex, uint32_t Addr) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return;
  }
  // The slot is emptied first, so it can move to a new flash address even when all units are
  // taken. If the new breakpoint is then refused, the slot stays empty.
  _ClrIndexedBP(pT, BPIndex);
  int h = _SetBP(Addr, 0);
  if (h > 0) {
    pT->IndexedBPs[BPIndex] = h;
  }
}

int SPI_ClrBPEx(int32_t Handle) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return -1;
  }
  // Handle -1 clears every breakpoint, those set through numbered slots included.
  if (Handle == -1) {
    SP_ClearBreakpoints(pT);
    return 0;
  }
  return _ClrBP(pT, Handle);
}

void SPI_ClrBP(uint32_t BPIndex) {
  SP_TARGET* pT = _Target();
  if (pT != nullptr) {
    _ClrIndexedBP(pT, BPIndex);
  }
}

int SPI_FindBP(uint32_t Addr) { return _FindBP(Addr); }
int SPI_FindBP_64(uint64_t Addr) { return _FindBP(Addr); }

uint32_t SPI_GetBPInfo(int32_t Handle) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return 0;
  }
  auto it = pT->BPs.find(Handle);
  // An unknown handle gives 0, the same answer as a breakpoint at address 0.
  return it != pT->BPs.end() ? it->second.Addr : 0;
}

int SPI_GetNumBPs(void) {
  SP_TARGET* pT = _Target();
  return pT != nullptr ? (int)pT->BPs.size() : 0;
}

int SPI_GetNumBPUnits(uint32_t Type) {
  (void)Type;
  SP_TARGET* pT = _Target();
  return pT != nullptr ? (int)pT->pConf->BPUnits : 0;
}

int SPI_SetDataEvent(ZELVO_DATA_EVENT* pEvent, uint32_t* pHandle) {
  if (pHandle != nullptr) {
    *pHandle = 0;
  }
  // A record shorter than the full structure is refused before its other fields are read; a longer
  // one is accepted.
  if (pEvent == nullptr || pEvent->SizeOfStruct < sizeof(ZELVO_DATA_EVENT) || pEvent->Type != 1) {
    SP_ErrorOut("SetDataEvent: not a data breakpoint record");
    return -1;
  }
  if (pEvent->AddrHigh != 0) {
    SP_ErrorOut("SetDataEvent: address 0x%08X%08X outside the 32-bit address space", pEvent->AddrHigh,
                pEvent->Addr);
    return -1;
  }
  SP_WATCH W{0, pEvent->Addr, pEvent->AddrMask, pEvent->Data, pEvent->DataMask, pEvent->Access,
             pEvent->AccessMask};
  int32_t h = _SetWatch(W);
  if (h < 0) {
    return -1;
  }
  if (pHandle != nullptr) {
    *pHandle = (uint32_t)h;
  }
  return 0;
}

// The cast turns 0xFFFFFFFF into -1, which clears all watchpoints.
int SPI_ClrDataEvent(uint32_t Handle) { return _ClrWatch((int32_t)Handle); }

int SPI_SetWP(uint32_t Addr, uint32_t AddrMask, uint32_t Data, uint32_t DataMask, uint8_t Ctrl, uint8_t CtrlMask) {
  SP_WATCH W{0, Addr, AddrMask, Data, DataMask, Ctrl, CtrlMask};
  return _SetWatch(W);
}

void SPI_ClrWP(int32_t Handle) { _ClrWatch(Handle); }

// Index is a comparator number, not a position in the list of watchpoints. A free comparator also
// succeeds, with every field but the size zero. Index -1 asks for the number of comparators and
// needs no record.
int SPI_GetWPInfoEx(int32_t Index, ZELVO_WP_INFO* pInfo) {
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return -1;
  }
  int NumUnits = (int)pT->pConf->WPUnits;
  if (Index == -1) {
    return NumUnits;
  }
  if (Index < 0 || Index >= NumUnits || pInfo == nullptr) {
    return -1;
  }
  // The caller's size is kept before the copy at the end overwrites that field.
  uint32_t Size = pInfo->SizeOfStruct;
  ZELVO_WP_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  for (const auto& kv : pT->WPs) {
    if (kv.second.Unit == (uint32_t)Index) {
      const SP_WATCH& W = kv.second.W;
      Info.Handle = (uint32_t)W.Handle;
      Info.Addr = W.Addr;
      Info.AddrMask = W.AddrMask;
      Info.Data = W.Data;
      Info.DataMask = W.DataMask;
      Info.Access = W.Access;
      Info.AccessMask = W.AccessMask;
      Info.UnitMask = 1u << Index;
    }
  }
  // Copies no more than the caller's record holds; a size of 0 counts as the full structure.
  std::memcpy(pInfo, &Info, Size != 0 && Size < sizeof(Info) ? Size : sizeof(Info));
  return 0;
}

int SPI_GetNumWPs(void) {
  SP_TARGET* pT = _Target();
  return pT != nullptr ? (int)pT->WPs.size() : 0;
}

int SPI_GetNumWPUnits(void) {
  SP_TARGET* pT = _Target();
  return pT != nullptr ? (int)pT->pConf->WPUnits : 0;
}

/* The breakpoint of the Index-th handle (in handle order) into a record
 * {size, handle, address, type, 1 = hardware unit}: 0, or -1 without it or
 * for a record below 20 bytes. The trace line carries the size field the
 * caller handed in. */
int SPI_GetBPInfoEx(int32_t Index, void* pInfo) {
  uint32_t Size = 0;
  if (pInfo != nullptr) {
    memcpy(&Size, pInfo, 4);
  }
  // Traced ahead of the checks, so refused calls carry their size too.
  SP_TraceCallExtra(",\"size\":" + std::to_string(Size));
  SP_TARGET* pT = _Target();
  if (pT == nullptr || pInfo == nullptr || Size < 20 || Index < 0 || (size_t)Index >= pT->BPs.size()) {
    return -1;
  }
  auto it = std::next(pT->BPs.begin(), Index);
  uint32_t a[4] = {(uint32_t)it->first, it->second.Addr, it->second.Type, it->second.HW ? 1u : 0u};
  // The four words follow the size field: 4 + 16 gives the 20 bytes demanded above.
  memcpy(static_cast<uint8_t*>(pInfo) + 4, a, sizeof(a));
  return 0;
}
