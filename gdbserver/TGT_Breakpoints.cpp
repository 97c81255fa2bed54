/* TGT_Breakpoints: the breakpoints and watchpoints the layer set in the
 * probe library, kept so that they can be removed by address or handle,
 * told apart at a halt and cleaned up at disconnect. Breakpoints are in a
 * table ordered by address with an index by handle (a client may set
 * thousands: setting, finding and clearing each costs O(log n)), at most
 * kMaxBPs of them; watchpoints (a few comparators) in a list, newest
 * first. An entry goes only when the library cleared it; a failed clear
 * keeps it for a later remove-all. Both are touched only under the probe
 * lock. */
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "OUT.h"
#include "PROBE.h"
#include "SYS_MEM.h"
#include "TGT_Internal.h"

namespace {

constexpr uint32_t kModeARM = 1;
constexpr uint32_t kModeThumb = 2;

bool _IsCortexM(uint32_t Family) { return Family == 1 || Family == 3 || Family == 6 || Family == 14; }

/* What differs between the breakpoint and the watchpoint list. */
template <typename NODE>
struct LIST;
template <>
struct LIST<TGT_WP_NODE> {
  static constexpr const char* sName = "watchpoint";
  static constexpr const char* sTitle = "Watchpoint";
  static TGT_WP_NODE*& Head() { return TGT_State().pWPs; }
  static int Clear(uint32_t Handle) { return ZELVO_ClrDataEvent(Handle); }
};

/* The breakpoints: per address the entries set there (newest last), and
 * the address of each handle. */
constexpr size_t kMaxBPs = 65536;
struct BP_ENTRY {
  uint32_t Handle;
  uint32_t SetByMonitor;
};
std::map<uint64_t, std::vector<BP_ENTRY>> _BPsByAddr;
std::unordered_map<uint32_t, uint64_t> _BPAddrOfHandle;
size_t _NumBPs = 0;

/* Clears the newest entry of the address (or the one with Handle) with the
 * library: 1 when it went, 0 after the warning when the library refused. */
int _ClrBPEntry(std::map<uint64_t, std::vector<BP_ENTRY>>::iterator it, size_t Index) {
  std::vector<BP_ENTRY>& v = it->second;
  uint32_t Handle = v[Index].Handle;
  if (VEZOREVI_ClrBPEx((int32_t)Handle) != 0) {
    char acAddr[24];
    TGT_FormatAddr(acAddr, sizeof(acAddr), it->first);
    OUT_Warning("Could not remove breakpoint @ address %s", acAddr);
    return 0;
  }
  v.erase(v.begin() + (std::ptrdiff_t)Index);
  --_NumBPs;
  bool HandleLeft = false;
  for (const BP_ENTRY& e : v) {
    HandleLeft = HandleLeft || e.Handle == Handle;
  }
  if (!HandleLeft) {
    _BPAddrOfHandle.erase(Handle);
  }
  if (v.empty()) {
    _BPsByAddr.erase(it);
  }
  return 1;
}

/* Clears a node with the library; unlinks and frees it on success (1),
 * keeps it after a warning when the library refused (0). */
template <typename NODE>
int _ClrNode(NODE** ppLink) {
  NODE* p = *ppLink;
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), p->Addr);
  if (LIST<NODE>::Clear(p->Handle) != 0) {
    OUT_Warning("Could not remove %s @ address %s", LIST<NODE>::sName, acAddr);
    return 0;
  }
  *ppLink = p->pNext;
  SYS_MEM_Free(p);
  return 1;
}

/* The first node with that address (the address as set). */
template <typename NODE>
int _ClrByAddr(uint64_t Addr, uint32_t Size) {
  TGT_LOCK_GUARD Lock;
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
  OUT_Printf("Removing %s @ address %s, Size = %d\n", LIST<NODE>::sName, acAddr, (int)Size);
  for (NODE** pp = &LIST<NODE>::Head(); *pp != nullptr; pp = &(*pp)->pNext) {
    if ((*pp)->Addr == Addr) {
      return _ClrNode(pp);
    }
  }
  OUT_Warning("%s @ address %s not found", LIST<NODE>::sTitle, acAddr);
  return 0;
}

template <typename NODE>
int _ClrByHandle(uint32_t Handle) {
  TGT_LOCK_GUARD Lock;
  for (NODE** pp = &LIST<NODE>::Head(); *pp != nullptr; pp = &(*pp)->pNext) {
    if ((*pp)->Handle == Handle) {
      char acAddr[24];
      TGT_FormatAddr(acAddr, sizeof(acAddr), (*pp)->Addr);
      OUT_Printf("Removing %s @ address %s\n", LIST<NODE>::sName, acAddr);
      return _ClrNode(pp);
    }
  }
  OUT_Warning("%s with handle 0x%.4X not found", LIST<NODE>::sTitle, Handle);
  return 0;
}

void _HaltIfRunning() {
  if (VEZOREVI_IsHalted() == 0) {
    VEZOREVI_Halt();
  }
}

/* A new watchpoint node at the head of the list, or the warning. */
void _AddWPNode(uint32_t Handle, uint64_t Addr, uint8_t SetByMonitor) {
  TGT_STATE& S = TGT_State();
  if (Handle == 0) {
    OUT_Warning("No more watchpoint resources left");
    return;
  }
  TGT_WP_NODE* p = static_cast<TGT_WP_NODE*>(SYS_MEM_Alloc(sizeof(TGT_WP_NODE), "TGT: Watchpoint"));
  if (p == nullptr) {
    OUT_Warning("Failed to allocate memory for internal watchpoint list");
    return;
  }
  *p = {S.pWPs, Handle, Addr, SetByMonitor};
  S.pWPs = p;
}

/* Sets a data event; the handle, 0 when the library refused. */
uint32_t _SetDataEvent(ZELVO_DATA_EVENT* pEvent) {
  uint32_t Handle = 0;
  if (ZELVO_SetDataEvent(pEvent, &Handle) < 0) {
    Handle = 0;
  }
  return Handle;
}

}  // namespace

uint32_t TGT_SetBP(uint64_t Addr, uint32_t Kind, uint32_t Type, uint32_t SetByMonitor) {
  (void)Type;  /* the library picks the implementation */
  TGT_LOCK_GUARD Lock;
  if (_NumBPs >= kMaxBPs) {
    char acAddr[24];
    TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
    OUT_Error("Breakpoint @ address %s refused: %u breakpoints are set, no more are allowed", acAddr,
              (unsigned)kMaxBPs);
    return 0;
  }
  bool Thumb = Kind == 2 || Kind == 3;
  int r = ZELVO_SetBPEx_64(Addr, Thumb ? kModeThumb : kModeARM);
  uint32_t Handle = r > 0 ? (uint32_t)r : 0;
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
  OUT_Printf("Setting breakpoint @ address %s, Kind = %i, Type = %s, BPHandle = 0x%.4X\n", acAddr, (int)Kind,
             Thumb ? "THUMB" : "ARM", Handle);
  if (Handle == 0) {
    OUT_Warning("No more breakpoint resources left");
    return 0;
  }
  try {
    _BPsByAddr[Addr].push_back({Handle, SetByMonitor != 0 ? 1u : 0u});
    _BPAddrOfHandle[Handle] = Addr;
  } catch (const std::bad_alloc&) {
    VEZOREVI_ClrBPEx((int32_t)Handle);  /* not listed: it must not stay set */
    auto it = _BPsByAddr.find(Addr);
    if (it != _BPsByAddr.end() && !it->second.empty() && it->second.back().Handle == Handle) {
      it->second.pop_back();
    }
    if (it != _BPsByAddr.end() && it->second.empty()) {
      _BPsByAddr.erase(it);
    }
    return 0;
  }
  ++_NumBPs;
  return Handle;
}

int TGT_ClrBPByAddr(uint64_t Addr, uint32_t Size) {
  TGT_LOCK_GUARD Lock;
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
  OUT_Printf("Removing breakpoint @ address %s, Size = %d\n", acAddr, (int)Size);
  auto it = _BPsByAddr.find(Addr);
  if (it == _BPsByAddr.end()) {
    OUT_Warning("Breakpoint @ address %s not found", acAddr);
    return 0;
  }
  return _ClrBPEntry(it, it->second.size() - 1);
}

int TGT_ClrBPByHandle(uint32_t Handle) {
  TGT_LOCK_GUARD Lock;
  auto itHandle = _BPAddrOfHandle.find(Handle);
  auto it = itHandle != _BPAddrOfHandle.end() ? _BPsByAddr.find(itHandle->second) : _BPsByAddr.end();
  if (it == _BPsByAddr.end()) {
    OUT_Warning("Breakpoint with handle 0x%.4X not found", Handle);
    return 0;
  }
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), it->first);
  OUT_Printf("Removing breakpoint @ address %s\n", acAddr);
  std::vector<BP_ENTRY>& v = it->second;
  size_t i = v.size();
  while (i > 0 && v[i - 1].Handle != Handle) {
    --i;
  }
  return _ClrBPEntry(it, i - 1);
}

void TGT_ClrAllBPs(void) {
  TGT_LOCK_GUARD Lock;
  if (_BPsByAddr.empty()) {
    return;
  }
  _HaltIfRunning();
  for (auto it = _BPsByAddr.begin(); it != _BPsByAddr.end();) {
    auto itNext = std::next(it);
    for (size_t i = it->second.size(); i > 0; --i) {
      if (_ClrBPEntry(it, i - 1) == 1 && i == 1) {
        break;  /* the address went with its last entry */
      }
    }
    it = itNext;  /* kept entries stay for a later remove-all */
  }
  OUT_Printf("All pending breakpoints removed\n");
}

int TGT_FindListedBP(uint64_t PC) {
  TGT_LOCK_GUARD Lock;
  auto it = _BPsByAddr.find(PC);
  if (it == _BPsByAddr.end() || it->second.empty()) {
    return -1;
  }
  return it->second.back().SetByMonitor ? 0 : 1;  /* the newest, as the list gave it */
}

uint32_t TGT_SetWP(uint32_t Addr, uint32_t Size, uint32_t WatchType) {
  TGT_LOCK_GUARD Lock;
  static const struct {
    uint8_t Access, AccessMask;
  } aAccess[] = {{9, 0xF6}, {8, 0xF6}, {8, 0xF7}};  /* write, read, access */
  if (WatchType < TGT_WP_WRITE || WatchType > TGT_WP_ACCESS) {
    OUT_Error("Invalid WP type");
    return 0;
  }
  uint32_t AddrMask = _IsCortexM(REGTAB_GetTable()->Family) ? 0 : Size - 1;
  uint32_t Aligned = Size != 0 ? Addr & ~(Size - 1) : Addr;
  ZELVO_DATA_EVENT Event;
  std::memset(&Event, 0, sizeof(Event));
  Event.SizeOfStruct = sizeof(Event);
  Event.Type = 1;
  Event.Addr = Aligned;
  Event.AddrMask = AddrMask;
  Event.Data = 0;
  Event.DataMask = 0xFFFFFFFFu;
  Event.Access = aAccess[WatchType - TGT_WP_WRITE].Access;
  Event.AccessMask = aAccess[WatchType - TGT_WP_WRITE].AccessMask;
  uint32_t Handle = _SetDataEvent(&Event);
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), Aligned);
  OUT_Printf("Setting watchpoint @ address %s, Size = %u, WPHandle = 0x%.4X\n", acAddr, Size, Handle);
  _AddWPNode(Handle, Aligned, 0);
  return Handle;
}

uint32_t TGT_SetDataWP(uint64_t Addr, uint64_t AddrMask, uint32_t Data, uint32_t DataMask, uint8_t Access,
                       uint8_t AccessMask) {
  TGT_LOCK_GUARD Lock;
  ZELVO_DATA_EVENT Event;
  std::memset(&Event, 0, sizeof(Event));
  Event.SizeOfStruct = sizeof(Event);
  Event.Type = 1;
  Event.Addr = (uint32_t)Addr;
  Event.AddrMask = (uint32_t)AddrMask;
  Event.Data = Data;
  Event.DataMask = DataMask;
  Event.Access = Access;
  Event.AccessMask = AccessMask;
  Event.AddrHigh = (uint32_t)(Addr >> 32);
  Event.AddrMaskHigh = (uint32_t)(AddrMask >> 32);
  uint32_t Handle = _SetDataEvent(&Event);
  char acAddr[24];
  TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
  OUT_Printf("Setting watchpoint @ address %s, WPHandle = 0x%.4X\n", acAddr, Handle);
  _AddWPNode(Handle, Addr, 1);
  return Handle;
}

int TGT_ClrWPByAddr(uint64_t Addr, uint32_t Size) { return _ClrByAddr<TGT_WP_NODE>(Addr, Size); }
int TGT_ClrWPByHandle(uint32_t Handle) { return _ClrByHandle<TGT_WP_NODE>(Handle); }

void TGT_ClrAllWPs(void) {
  TGT_LOCK_GUARD Lock;
  TGT_STATE& S = TGT_State();
  if (S.pWPs == nullptr) {
    return;
  }
  _HaltIfRunning();
  while (S.pWPs != nullptr) {
    TGT_WP_NODE* p = S.pWPs;
    VEZOREVI_ClrWP((int32_t)p->Handle);
    S.pWPs = p->pNext;
    SYS_MEM_Free(p);
  }
  OUT_Printf("All pending watchpoints removed\n");
}

void TGT_ClearAllPoints(void) {
  TGT_ClrAllBPs();
  TGT_ClrAllWPs();
}
