/* TGT_CoreFamily: the core-family table (family -> register-set builder
 * and register initialisation), building the register set at connect and
 * the queries on the register table. A row without builder fails the
 * connect with the "No register set" message. */
#include "OUT.h"
#include "PROBE.h"
#include "SYS_MEM.h"
#include "TGT_Internal.h"
#include "UTIL.h"

namespace {

/* -ir on Cortex-M: R0 to R15 = 0, xPSR = 0x01000000 (Thumb bit). */
void _InitRegsCortexM(void) {
  for (uint32_t i = 0; i <= 15; ++i) {
    VEZOREVI_WriteReg(i, 0);
  }
  VEZOREVI_WriteReg(16, 0x01000000u);
}

/* -ir on RISC-V: x0 to x31 and pc = 0. */
void _InitRegsRISCV(void) {
  for (uint32_t i = 0x1000; i <= 0x101F; ++i) {
    VEZOREVI_WriteReg(i, 0);
  }
  VEZOREVI_WriteReg(0x1080, 0);
}

/* -ir on RX: R1 to R15, PSW, BPC, BPSW, FINTV = 0, FPSW = 0x100, ISP,
 * USP, INTB, ACC = 0, PC = 0xFFFC0000, in this order. */
void _InitRegsRX(void) {
  struct WRITE {
    uint32_t Reg;
    uint32_t Value;
  };
  static const WRITE aWrite[] = {{20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0x100u}, {16, 0},
                                 {17, 0}, {18, 0}, {27, 0}, {26, 0}, {19, 0xFFFC0000u}};
  for (uint32_t i = 1; i <= 15; ++i) {
    VEZOREVI_WriteReg(i, 0);
  }
  for (const WRITE& w : aWrite) {
    VEZOREVI_WriteReg(w.Reg, w.Value);
  }
}

/* -ir on the ARM cores with banked registers: R0 to R7 = 0, CPSR = 0xD3
 * (SVC mode, interrupts off), PC and the user-mode R8 to R14 = 0, SP and
 * LR of SVC mode = 0. */
void _InitRegsClassicARM(void) {
  for (uint32_t i = 0; i <= 7; ++i) {
    VEZOREVI_WriteReg(i, 0);
  }
  VEZOREVI_WriteReg(8, 0xD3u);
  for (uint32_t i = 9; i <= 16; ++i) {
    VEZOREVI_WriteReg(i, 0);
  }
  VEZOREVI_WriteReg(26, 0);
  VEZOREVI_WriteReg(27, 0);
}

const TGT_CORE_FAMILY _aFamily[] = {
    {6, REGTAB_BuildCortexM, _InitRegsCortexM},  {1, REGTAB_BuildCortexM, _InitRegsCortexM},
    {3, REGTAB_BuildCortexM, _InitRegsCortexM},  {14, REGTAB_BuildCortexM, _InitRegsCortexM},
    {15, REGTAB_BuildCortexAR, _InitRegsClassicARM},  {8, REGTAB_BuildCortexAR, _InitRegsClassicARM},
    {12, REGTAB_BuildCortexAR, _InitRegsClassicARM},  {20, REGTAB_BuildARMv8, nullptr},
    {7, REGTAB_BuildARMClassic, _InitRegsClassicARM}, {9, REGTAB_BuildARMClassic, _InitRegsClassicARM},
    {10, REGTAB_BuildARMClassic, _InitRegsClassicARM}, {11, REGTAB_BuildARMClassic, _InitRegsClassicARM},
    {19, REGTAB_BuildRISCV, _InitRegsRISCV}, {22, REGTAB_BuildXtensa, nullptr}, {13, REGTAB_BuildRX, _InitRegsRX},
    {17, REGTAB_BuildMIPS, nullptr},
};

/* The entry at Index when it holds a register, else null. */
const REGTAB_ENTRY* _Entry(const REGTAB* pTab, uint32_t Index) {
  if (pTab->paEntry == nullptr || Index >= pTab->NumAlloc || pTab->paEntry[Index].sName == nullptr) {
    return nullptr;
  }
  return &pTab->paEntry[Index];
}

}  // namespace

const TGT_CORE_FAMILY* TGT_FindCoreFamily(uint32_t Family) {
  for (const TGT_CORE_FAMILY& r : _aFamily) {
    if (r.Family == Family) {
      return &r;
    }
  }
  return nullptr;
}

int TGT_BuildRegisterSet(REGTAB* pTable, const TGT_CORE_FAMILY* pRow, uint32_t CoreId) {
  TGT_LOCK_GUARD Lock;
  if (pRow == nullptr || pRow->pfBuilder == nullptr) {
    OUT_Error("Internal error: No register set available for the connected core / device family.");
    return -1;
  }
  REGTAB_Free(pTable);
  int r = pRow->pfBuilder(pTable, CoreId);
  if (r < 0) {
    return r;
  }
  if (pTable->PCIndex == REGTAB_NO_INDEX) {
    OUT_Error("Internal error: The register set does not specify a program counter (mandatory)");
    return -1;
  }
  if (pTable->NumGRegs > 0) {
    pTable->paGReg =
        static_cast<REGTAB_GREG*>(SYS_MEM_Alloc(pTable->NumGRegs * (uint32_t)sizeof(REGTAB_GREG), "GDB g-packet list"));
    if (pTable->paGReg == nullptr) {
      return -1;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < pTable->NumAlloc && n < pTable->NumGRegs; ++i) {
      const REGTAB_ENTRY& e = pTable->paEntry[i];
      if (e.sName != nullptr) {
        pTable->paGReg[n++] = {e.sName, e.Size, e.RTOSRegIndex, i};
      }
    }
    for (; n < pTable->NumGRegs; ++n) {
      pTable->paGReg[n] = {nullptr, 0, 0, 0};  /* fewer registers than the count: zeroed records */
    }
  }
  return r;
}

uint32_t TGT_GetGRegMap(const REGTAB_GREG** ppaGReg) {
  TGT_LOCK_GUARD Lock;
  const REGTAB* pTab = REGTAB_GetTable();
  if (ppaGReg != nullptr) {
    *ppaGReg = pTab->paGReg;
  }
  return pTab->paGReg != nullptr ? pTab->NumGRegs : 0;
}

uint32_t TGT_GetPCIndex(void) {
  TGT_LOCK_GUARD Lock;
  return REGTAB_GetTable()->PCIndex;
}

uint32_t TGT_GetStatusRegIndex(void) {
  TGT_LOCK_GUARD Lock;
  return REGTAB_GetTable()->StatusRegIndex;
}

int TGT_GetRegInfo(uint32_t Index, REGTAB_GREG* pInfo) {
  TGT_LOCK_GUARD Lock;
  const REGTAB_ENTRY* e = _Entry(REGTAB_GetTable(), Index);
  if (e == nullptr) {
    OUT_Error("Internal error: Trying to access non-existent register with index %u!", Index);
    return -1;
  }
  if (pInfo == nullptr) {
    OUT_Error("Internal error: Trying to read register '%s' with pBuffer == NULL!", e->sName);
    return -1;
  }
  *pInfo = {e->sName, e->Size, e->RTOSRegIndex, Index};
  return 0;
}

int TGT_FindRegByName(const char* sName, uint32_t* pIndex) {
  const REGTAB* pTab = REGTAB_GetTable();
  if (sName == nullptr || pTab->paEntry == nullptr) {
    return -1;
  }
  for (uint32_t i = 0; i < pTab->NumAlloc; ++i) {
    const REGTAB_ENTRY& e = pTab->paEntry[i];
    if (e.sName == nullptr) {
      continue;
    }
    bool Match = UTIL_CompareNoCase(e.sName, sName) == 0;
    for (const char* sAlias : e.asAlias) {
      if (Match || sAlias == nullptr) {
        break;
      }
      Match = UTIL_CompareNoCase(sAlias, sName) == 0;
    }
    if (Match) {
      if (pIndex != nullptr) {
        *pIndex = i;
      }
      return 0;
    }
  }
  return -1;
}

uint32_t TGT_GetFamily(void) { return REGTAB_GetTable()->Family; }
uint32_t TGT_IsAArch32State(void) { return REGTAB_GetTable()->AArch32State; }
int TGT_IsAArch64(void) { return TGT_GetFamily() == 20 && TGT_IsAArch32State() == 0 ? 1 : 0; }
int TGT_IsRV64(void) { return TGT_GetFamily() == 19 && REGTAB_GetTable()->CoreId == 0x1300FFFFu ? 1 : 0; }
int TGT_Is64Bit(void) { return TGT_IsAArch64() || TGT_IsRV64() ? 1 : 0; }

uint32_t TGT_HasSecurityExt(void) {
  TGT_LOCK_GUARD Lock;
  return REGTAB_GetTable()->SecurityExt;
}
