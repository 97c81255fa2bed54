/* GDB_Registers: "p", "g", "P", "G". Registers come from the register
 * table of the connected core by GDB register number, their bytes in
 * target byte order. A running target is halted before a register is
 * touched. A client that wrote xPSR as 0x01000020 expects the ARM T bit
 * (bit 5) in a Cortex-M xPSR: it reads it set and its writes keep the
 * hardware's bit 5. */
#include <cstring>
#include <vector>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "REGTAB.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kMaxRegBytes = 128;
constexpr uint32_t kTBit = 0x20u;
constexpr uint32_t kThumbXPSR = 0x01000020u;

/* The register of a GDB number, without messages: true and *pInfo. */
bool _RegInfo(uint32_t Index, REGTAB_GREG* pInfo) {
  const REGTAB* pTab = REGTAB_GetTable();
  if (pTab->paEntry == nullptr || Index >= pTab->NumAlloc || pTab->paEntry[Index].sName == nullptr) {
    return false;
  }
  const REGTAB_ENTRY& e = pTab->paEntry[Index];
  *pInfo = {e.sName, e.Size, e.RTOSRegIndex, Index};
  return true;
}

/* A register number for "p"/"P": checks, messages and "E01"; true when usable. */
bool _CheckReg(GDB_CONTEXT* pCtx, uint64_t Index, REGTAB_GREG* pInfo) {
  if (Index > 0xFFFFFFFFu || !_RegInfo((uint32_t)Index, pInfo)) {
    OUT_Error("Unsupported register (RegIndexGDB = %u)", (unsigned)Index);
    GDB_SendError(pCtx, 1);
    return false;
  }
  if (pInfo->Size > kMaxRegBytes) {
    OUT_Error("Internal error: ReadReg '%s': insufficient buffer size", pInfo->sName);
    GDB_SendError(pCtx, 1);
    return false;
  }
  return true;
}

bool _IsBig() { return GDBSRV_GetSettings()->Endian != 0; }

uint64_t _Load(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  bool Big = _IsBig();
  for (uint32_t i = 0; i < n && i < 8; ++i) {
    v |= (uint64_t)p[Big ? n - 1 - i : i] << (8 * i);
  }
  return v;
}

void _Store(uint8_t* p, uint32_t n, uint64_t v) {
  bool Big = _IsBig();
  for (uint32_t i = 0; i < n && i < 8; ++i) {
    p[Big ? n - 1 - i : i] = (uint8_t)(v >> (8 * i));
  }
}

/* A target that runs for GDB is halted before its registers are touched. */
void _HaltIfRunning() {
  if (!GDB_IsFakeHalt() && TGT_GetRunState() == TGT_RUNSTATE_RUNNING_GDB && TGT_PollHalted() != 1) {
    TGT_Halt();
  }
}

bool _IsStatusReg(uint32_t Index) { return GDB_IsCortexM() && Index == TGT_GetStatusRegIndex(); }

void _PrintAccess(const char* sVerb, const REGTAB_GREG& Info, const uint8_t* pValue, bool ViaRTOS = false) {
  if (!GDB_IsOutputOn()) {
    return;
  }
  const char* sHow = ViaRTOS ? "via RTOS plugin" : sVerb[0] == 'R' ? "from hardware" : "to hardware";
  if (Info.Size == 4) {
    OUT_Printf("%s register '%s' %s = 0x%.8X\n", sVerb, Info.sName, sHow, (uint32_t)_Load(pValue, 4));
  } else if (Info.Size == 8) {
    OUT_Printf("%s register '%s' %s = 0x%.16llX\n", sVerb, Info.sName, sHow, (unsigned long long)_Load(pValue, 8));
  } else {
    OUT_Printf("%s register '%s' %s (%d bytes)\n", sVerb, Info.sName, sHow, (int)Info.Size);
  }
}

/* Reads one register into pValue (Info.Size bytes, zero when it failed):
 * for a ready RTOS plug-in through it, else (or when it does not supply
 * the register) from the target. True when the plug-in supplied it. */
bool _ReadOne(GDB_CONTEXT* pCtx, const REGTAB_GREG& Info, uint8_t* pValue) {
  uint8_t ab[kMaxRegBytes];
  std::memset(ab, 0, sizeof(ab));
  if (pCtx->RTOSReady && GDB_RTOSReadReg(&Info, ab, sizeof(ab), pCtx->RTOSThread) == 0) {
    std::memcpy(pValue, ab, Info.Size);
    return true;
  }
  if (!GDB_IsFakeHalt() && TGT_ReadRegByIndex(Info.Index, ab, sizeof(ab)) != 0) {
    OUT_Warning("Failed to read register '%s'", Info.sName);
    std::memset(ab, 0, sizeof(ab));
  }
  std::memcpy(pValue, ab, Info.Size);
  return false;
}

/* Writes one register (bytes in target order), through a ready RTOS
 * plug-in when it takes the register: true when written; *pViaRTOS tells. */
bool _WriteOne(GDB_CONTEXT* pCtx, const REGTAB_GREG& Info, const uint8_t* pValue, bool EvenInFakeHalt,
               bool* pViaRTOS) {
  *pViaRTOS = false;
  if (pCtx->RTOSReady) {
    int r = GDB_RTOSWriteReg(&Info, pValue, Info.Size, pCtx->RTOSThread);
    if (r != -1) {
      *pViaRTOS = true;
      return r >= 0;
    }
  }
  if (GDB_IsFakeHalt() && !EvenInFakeHalt) {
    return true;
  }
  uint8_t ab[kMaxRegBytes];
  std::memset(ab, 0, sizeof(ab));
  std::memcpy(ab, pValue, Info.Size);
  return TGT_WriteRegByIndex(Info.Index, ab, sizeof(ab)) == 0;
}

/* Bit 5 of the status register as the hardware has it. */
uint32_t _HardwareTBit(uint32_t Index) {
  uint32_t v = 0;
  TGT_ReadReg32ByIndex(Index, &v);
  return v & kTBit;
}

}  // namespace

void GDB_HandleReadReg(GDB_CONTEXT* pCtx, const char* sText) {
  const char* s = sText;
  uint64_t Index = 0;
  if (GDB_ParseHex64(&s, &Index) != 0 || *s != '\0') {
    GDB_SendError(pCtx, 1);
    return;
  }
  REGTAB_GREG Info;
  if (!_CheckReg(pCtx, Index, &Info)) {
    return;
  }
  uint8_t abValue[kMaxRegBytes];
  GDB_BeginLongOperation(pCtx);
  _HaltIfRunning();
  bool Via = _ReadOne(pCtx, Info, abValue);
  _PrintAccess("Reading", Info, abValue, Via);
  if (pCtx->ClientKind == GDB_CLIENT_TBIT && !GDB_IsFakeHalt() && _IsStatusReg(Info.Index)) {
    _Store(abValue, Info.Size, _Load(abValue, Info.Size) | kTBit);
  }
  GDB_EndLongOperation(pCtx);
  char* pOut = GDB_GetSendBuffer(pCtx, 2 * Info.Size);
  if (pOut == nullptr) {
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_EncodeHex(pOut, abValue, Info.Size);
  GDB_SendPacketBuffer(pCtx, 2 * Info.Size);
}

void GDB_HandleReadAllRegs(GDB_CONTEXT* pCtx, const char*) {
  if (TGT_GetFamily() == 22) {
    GDB_SendError(pCtx, 2);
    return;
  }
  if (GDB_IsOutputOn()) {
    OUT_Printf("Reading common registers: \n");
  }
  const REGTAB_GREG* paReg = nullptr;
  uint32_t NumRegs = TGT_GetGRegMap(&paReg);
  if (NumRegs == 0 || paReg == nullptr) {
    GDB_SendEmpty(pCtx);
    return;
  }
  uint32_t Total = 0;
  for (uint32_t i = 0; i < NumRegs; ++i) {
    Total += paReg[i].Size <= kMaxRegBytes ? paReg[i].Size : 0;
  }
  char* pOut = GDB_GetSendBuffer(pCtx, 2 * Total);
  if (pOut == nullptr) {
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_BeginLongOperation(pCtx);
  _HaltIfRunning();
  char* p = pOut;
  for (uint32_t i = 0; i < NumRegs; ++i) {
    const REGTAB_GREG& Info = paReg[i];
    if (Info.Size > kMaxRegBytes) {
      continue;
    }
    uint8_t abValue[kMaxRegBytes];
    bool Via = _ReadOne(pCtx, Info, abValue);
    _PrintAccess("Reading", Info, abValue, Via);
    if (pCtx->ClientKind == GDB_CLIENT_TBIT && _IsStatusReg(Info.Index)) {
      _Store(abValue, Info.Size, _Load(abValue, Info.Size) | kTBit);
    }
    GDB_EncodeHex(p, abValue, Info.Size);
    p += 2 * Info.Size;
  }
  GDB_EndLongOperation(pCtx);
  GDB_SendPacketBuffer(pCtx, 2 * Total);
}

void GDB_HandleWriteReg(GDB_CONTEXT* pCtx, const char* sText) {
  const char* pEq = std::strchr(sText, '=');
  uint64_t Index = 0;
  const char* s = sText;
  if (pEq == nullptr || GDB_ParseHex64(&s, &Index) != 0 || s != pEq) {
    GDB_SendError(pCtx, 1);
    return;
  }
  REGTAB_GREG Info;
  if (!_CheckReg(pCtx, Index, &Info)) {
    return;
  }
  uint8_t abValue[kMaxRegBytes];
  const char* sHex = pEq + 1;
  if (std::strlen(sHex) != 2 * Info.Size || GDB_DecodeHex(abValue, sHex, Info.Size) != 0) {
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_BeginLongOperation(pCtx);
  _HaltIfRunning();
  if (_IsStatusReg(Info.Index)) {
    uint64_t v = _Load(abValue, Info.Size);
    if (v == kThumbXPSR) {
      pCtx->ClientKind = GDB_CLIENT_TBIT;
    }
    if (pCtx->ClientKind == GDB_CLIENT_TBIT) {
      _Store(abValue, Info.Size, (v & ~(uint64_t)kTBit) | _HardwareTBit(Info.Index));
    }
  }
  bool Via = false;
  bool Ok = _WriteOne(pCtx, Info, abValue, false, &Via);
  _PrintAccess("Writing", Info, abValue, Via);
  GDB_EndLongOperation(pCtx);
  if (Ok) {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}

void GDB_HandleWriteAllRegs(GDB_CONTEXT* pCtx, const char* sText) {
  if (TGT_GetFamily() == 22) {
    GDB_SendError(pCtx, 2);
    return;
  }
  if (GDB_IsOutputOn()) {
    OUT_Printf("Writing common registers: ");
  }
  const REGTAB_GREG* paReg = nullptr;
  uint32_t NumRegs = TGT_GetGRegMap(&paReg);
  if (NumRegs == 0 || paReg == nullptr) {
    GDB_SendError(pCtx, 2);
    return;
  }
  uint64_t Total = 0;
  for (uint32_t i = 0; i < NumRegs; ++i) {
    Total += paReg[i].Size;
  }
  if (std::strlen(sText) != 2 * Total) {
    GDB_SendError(pCtx, 1);
    return;
  }
  std::vector<uint8_t> Values((size_t)Total);
  uint8_t* pValues = Values.data();
  if (GDB_DecodeHex(pValues, sText, (uint32_t)Total) != 0) {
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_BeginLongOperation(pCtx);
  _HaltIfRunning();
  bool Ok = true;
  const uint8_t* p = pValues;
  for (uint32_t i = 0; i < NumRegs; p += paReg[i].Size, ++i) {
    const REGTAB_GREG& Info = paReg[i];
    if (Info.Size > kMaxRegBytes) {
      continue;
    }
    uint8_t abValue[kMaxRegBytes];
    std::memcpy(abValue, p, Info.Size);
    if (_IsStatusReg(Info.Index) && _Load(abValue, Info.Size) == kThumbXPSR) {
      pCtx->ClientKind = GDB_CLIENT_TBIT;
      _Store(abValue, Info.Size, (kThumbXPSR & ~kTBit) | _HardwareTBit(Info.Index));
    }
    bool Via = false;
    Ok = _WriteOne(pCtx, Info, abValue, true, &Via) && Ok;
    _PrintAccess("Writing", Info, abValue, Via);
  }
  GDB_EndLongOperation(pCtx);
  if (Ok) {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}
