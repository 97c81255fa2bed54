/* TGT_HaltReason: why the core halted. The library reports one reason
 * {halt reason, index}: a halt request, a vector catch, a data watchpoint
 * (index = the comparator unit) or a code breakpoint (index = its handle,
 * -1 for a break instruction). A code halt is told apart by reading the
 * instruction at the PC: a BKPT is the program's own (or an exception trap
 * when BX LR follows and exception-trap steps are set), otherwise the
 * breakpoint list says whether GDB set it. Runs under the probe lock. */
#include <cstring>

#include "OUT.h"
#include "PROBE.h"
#include "TGT_Internal.h"

namespace {

constexpr uint32_t kCPSRIndexAArch32 = 149;  /* CPSR of an ARMv8 core in AArch32 state */
constexpr uint32_t kCPSRIndexClassic = 8;    /* CPSR of the classic ARM families */

bool _IsCortexM(uint32_t Family) { return Family == 1 || Family == 3 || Family == 6 || Family == 14; }

/* Thumb state: Cortex-M always; classic ARM and AArch32 by CPSR bit 5. */
bool _IsThumb(const REGTAB* pTab) {
  if (_IsCortexM(pTab->Family)) {
    return true;
  }
  if (pTab->Family == 20) {
    return pTab->AArch32State != 0 && (VEZOREVI_ReadReg(kCPSRIndexAArch32) & 0x20u) != 0;
  }
  return (VEZOREVI_ReadReg(kCPSRIndexClassic) & 0x20u) != 0;
}

/* Watchpoint kind from the unit's access and access-mask bytes. */
uint32_t _WatchKind(uint8_t Access, uint8_t AccessMask) {
  if (Access == 9 && AccessMask == 0xF6) {
    return TGT_KIND_WRITE_WP;
  }
  if (Access == 8 && AccessMask == 0xF6) {
    return TGT_KIND_READ_WP;
  }
  if (Access == 8 && AccessMask == 0xF7) {
    return TGT_KIND_ACCESS_WP;
  }
  return TGT_KIND_HALT;
}

void _DataWatchpoint(int32_t Index, const char* sPC) {
  TGT_STATE& S = TGT_State();
  if (Index < 0) {
    OUT_Printf("...Watchpoint (unknown) reached @ address %s\n", sPC);
    S.Stop.WatchAddr = 0;
    TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
    return;
  }
  ZELVO_WP_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  int NumUnits = VEZOREVI_GetWPInfoEx(-1, &Info);
  for (int Unit = 0; Unit < NumUnits; ++Unit) {
    std::memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    if (VEZOREVI_GetWPInfoEx(Unit, &Info) < 0 || (Info.UnitMask & (1u << ((uint32_t)Index % 32u))) == 0) {
      continue;
    }
    uint64_t Addr = ((uint64_t)Info.AddrHigh << 32) | Info.Addr;
    char acAddr[24];
    TGT_FormatAddr(acAddr, sizeof(acAddr), Addr);
    OUT_Printf("...Watchpoint (%s) reached @ address %s\n", acAddr, sPC);
    S.Stop.WatchAddr = Addr;
    /* a watchpoint GDB did not set is reported as a plain stop: GDB would
     * take a watch reply for none of its own as spurious and resume */
    bool ByMonitor = false;
    for (const TGT_WP_NODE* p = S.pWPs; p != nullptr; p = p->pNext) {
      ByMonitor = ByMonitor || (p->Handle == Info.Handle && p->SetByMonitor);
    }
    TGT_SetStop(TGT_SIGNAL_TRAP, ByMonitor ? TGT_KIND_HALT : _WatchKind(Info.Access, Info.AccessMask));
    return;
  }
  OUT_Printf("...Target halted (Unknown data BP / WP, PC = %s)\n", sPC);
  TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
}

/* Xtensa: BREAK / BREAK.N of the program, else a breakpoint. */
void _XtensaBreakpoint(uint64_t PC, const char* sPC) {
  uint8_t ab[2] = {0, 0};
  TGT_ReadMem(PC, ab, 2);
  uint32_t h = (uint32_t)ab[0] | ((uint32_t)ab[1] << 8);
  uint32_t Kind;
  if ((h & 0xF00Fu) == 0x4000u) {
    uint8_t b2 = 0;
    TGT_ReadU8(PC + 2, &b2);
    Kind = b2 == 0 ? TGT_KIND_PROGRAM_BP : TGT_KIND_GDB_BP;
  } else {
    Kind = (h & 0xF0FFu) == 0xF02Du ? TGT_KIND_PROGRAM_BP : TGT_KIND_GDB_BP;
  }
  OUT_Printf("...Breakpoint reached @ address %s\n", sPC);
  TGT_SetStop(TGT_SIGNAL_TRAP, Kind);
}

void _CodeBreakpoint(uint64_t PC, const char* sPC) {
  const REGTAB* pTab = REGTAB_GetTable();
  bool Thumb = _IsThumb(pTab);
  bool IsBKPT = false;
  bool NextIsReturn = false;
  uint32_t Imm = 0;
  if (Thumb) {
    uint16_t h = 0, Next = 0;
    IsBKPT = TGT_ReadU16(PC, &h) == 0 && (h & 0xBE00u) == 0xBE00u;
    Imm = h & 0xFFu;
    NextIsReturn = IsBKPT && TGT_ReadU16(PC + 2, &Next) == 0 && Next == 0x4770u;
  } else {
    uint32_t w = 0, Next = 0;
    IsBKPT = TGT_ReadU32(PC, &w) == 0 && (w & 0x01200070u) == 0x01200070u;
    Imm = ((w >> 4) & 0xFFF0u) | (w & 0xFu);
    NextIsReturn = IsBKPT && TGT_ReadU32(PC + 4, &Next) == 0 && Next == 0xE12FFF1Eu;
  }
  uint32_t Steps = TGT_GetSettings()->ExcDbgSteps;
  if (IsBKPT) {
    if (Steps != 0 && NextIsReturn) {
      OUT_Printf("...Exception (#0x%.2X) triggered @ address %s\n", Imm, sPC);
      TGT_SetStop(Imm, TGT_KIND_HALT);
      for (uint32_t i = 0; i < Steps; ++i) {
        VEZOREVI_Step();
      }
    } else {
      TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_PROGRAM_BP);
    }
    return;
  }
  bool ByGDB = TGT_FindListedBP(PC) == 1;
  OUT_Printf("...Breakpoint (set by '%s') reached @ address %s\n", ByGDB ? "GDB" : "unknown", sPC);
  TGT_SetStop(TGT_SIGNAL_TRAP, ByGDB ? TGT_KIND_GDB_BP : TGT_KIND_HALT);
}

}  // namespace

void TGT_AnalyseHalt(uint64_t PC) {
  TGT_LOCK_GUARD Lock;
  ZELVO_MOE_INFO MOE;
  std::memset(&MOE, 0, sizeof(MOE));
  if (VEZOREVI_GetMOEs(&MOE, 1) <= 0) {
    return;
  }
  char acPC[24];
  TGT_FormatAddr(acPC, sizeof(acPC), PC);
  switch (MOE.HaltReason) {
    case ZELVO_HALT_REASON_DBGRQ:
      OUT_Printf("...Target halted (DBGRQ, PC = %s)\n", acPC);
      TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
      break;
    case ZELVO_HALT_REASON_VCATCH:
      OUT_Printf("...Target halted (Vector catch, PC = %s)\n", acPC);
      TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
      break;
    case ZELVO_HALT_REASON_DATA_BP:
      _DataWatchpoint(MOE.Index, acPC);
      break;
    case ZELVO_HALT_REASON_CODE_BP:
      if (REGTAB_GetTable()->Family == 22) {
        _XtensaBreakpoint(PC, acPC);
      } else {
        _CodeBreakpoint(PC, acPC);
      }
      break;
    default:
      OUT_Printf("...Target halted (PC = %s)\n", acPC);
      TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
      break;
  }
}
