/* SP_RunControl: run state, reset lines and registers of the connected core. */
#include <cstring>

#include "SP.h"
#include "SP_Sampler.h"

namespace {
// The pointer is borrowed from the connected target, so use it within one call and do not store
// it. Null stands for no connection, and each caller maps that to its own error value.
SP_CORE* _Core() {
  SP_TARGET* pT = SP_ConnectedTarget();
  return pT != nullptr ? pT->pCore.get() : nullptr;
}
}  // namespace

char SPI_Halt(void) {
  SP_CORE* c = _Core();
  return c != nullptr && c->Halt() == 0 ? 0 : 1;
}

// A missing core gets its own result here, because 0 already says that the core runs.
char SPI_IsHalted(void) {
  SP_CORE* c = _Core();
  if (c == nullptr) {
    return -1;
  }
  return c->IsHalted() ? 1 : 0;
}

void SPI_Go(void) {
  SP_CORE* c = _Core();
  // While the reset line is held low the request is dropped without a message; SPI_SetRESET has to
  // release the line first.
  if (c != nullptr && !SP_Session().ResetLineLow) {
    c->Go();
  }
}
// Forwarding to SPI_Go keeps the reset line check in one place for the three ways to start the
// core.
void SPI_GoIntDis(void) { SPI_Go(); }
void SPI_GoEx(uint32_t MaxEmulInsts, uint32_t Flags) {
  (void)MaxEmulInsts;
  (void)Flags;
  SPI_Go();
}

char SPI_Step(void) {
  SP_CORE* c = _Core();
  return c != nullptr && c->Step() == 0 ? 0 : 1;
}

namespace {
/* A reset of the connected core; the target's firmware starts again, so
 * its Quorl block is searched anew. 0 or SP_ERR_GENERAL. */
int _ResetCore(SP_CORE* c) {
  SP_TARGET* pT = SP_Session().pTarget;
  // The result is kept and returned last, so the two steps below happen even when the core's reset
  // fails.
  int r = c->Reset();
  // Firmware activities go back to waiting for the core to run, and their control block comes back
  // only some time after that.
  SP_ActivitiesReset(pT);
  // The block found earlier must not be used any more, since the firmware sets it up anew after
  // the restart.
  SP_QuorlForget();
  return r;
}
}  // namespace

int SPI_Reset(void) {
  SP_CORE* c = _Core();
  if (c == nullptr) {
    return -1;
  }
  // Only this failure gives a message; without a connection the call returns -1 silently.
  if (_ResetCore(c) != 0) {
    SP_ErrorOut("Reset: cannot read the vector table");
    return -1;
  }
  return 0;
}

void SPI_ResetNoHalt(void) {
  SP_CORE* c = _Core();
  // The core starts only after a successful reset. A failure cannot be reported, as the call
  // returns nothing.
  if (c != nullptr && _ResetCore(c) == 0) {
    c->Go();
  }
}

int SPI_SetResetType(uint32_t ResetType) {
  SP_Session().ResetType = ResetType;
  return 0;
}

void SPI_SetResetDelay(uint32_t Delay) { SP_Session().ResetDelay = Delay; }

/* The mask is kept; no exception entry is modelled, so nothing is caught. */
int SPI_WriteVectorCatch(uint32_t Value) {
  SP_Session().VectorCatch = Value;
  return 0;
}

// Either output pointer may be null. For an unknown type neither is written, and the texts are
// static, so the caller must not free them.
int SPI_GetResetTypeDesc(uint32_t ResetType, const char** psName, const char** psDesc) {
  struct ROW { uint32_t Type; const char* sName; const char* sDesc; };
  static const ROW aType[] = {
      {0, "Normal", "Resets core and peripherals through the reset line and the core's reset request."},
      {1, "Core", "Resets the core only, peripherals keep their state."},
      {2, "ResetPin", "Pulses the reset line and halts the core after it."},
      {100, "Core (Xtensa)", "Resets the Xtensa core only."},
  };
  for (const ROW& r : aType) {
    if (r.Type == ResetType) {
      if (psName != nullptr) {
        *psName = r.sName;
      }
      if (psDesc != nullptr) {
        *psDesc = r.sDesc;
      }
      return 0;
    }
  }
  return -1;
}

void SPI_SetRESET(void) { SP_Session().ResetLineLow = false; }
// The level is recorded even without a connection. With one, the core is reset at once, and from
// then on SPI_Go does nothing until SPI_SetRESET, which itself only releases the line and does not
// start the core.
void SPI_ClrRESET(void) {
  SP_SESSION& S = SP_Session();
  S.ResetLineLow = true;
  if (S.pTarget != nullptr && S.Connected) {
    _ResetCore(S.pTarget->pCore.get());  /* held in reset */
  }
}
void SPI_SetTRST(void) { SP_Session().TRST = 1; }
void SPI_ClrTRST(void) {
  SP_Session().TRST = 0;
  SP_JtagTrst();
}
void SPI_ResetTRST(void) { SP_Session().TRST = 1; }
void SPI_SetTMS(void) {
  SP_Session().TMS = 1;
  SP_SpiOnTMS(true);
}
void SPI_ClrTMS(void) {
  SP_Session().TMS = 0;
  SP_SpiOnTMS(false);
}
// The assignment's value is the return value, so the caller gets the new level: 1 here, 0 from
// SPI_ClrTCK.
int  SPI_SetTCK(void) { return SP_Session().TCK = 1; }
int  SPI_ClrTCK(void) { return SP_Session().TCK = 0; }
void SPI_SetTDI(void) { SP_Session().TDI = 1; }
void SPI_ClrTDI(void) { SP_Session().TDI = 0; }

// Reports at most one entry, whatever MaxNumMOEs allows. A running core gives 0, as there is no
// halt to explain, and a null paInfo still gets the count.
int SPI_GetMOEs(ZELVO_MOE_INFO* paInfo, uint32_t MaxNumMOEs) {
  SP_CORE* c = _Core();
  if (c == nullptr || !c->IsHalted()) {
    return 0;
  }
  if (paInfo != nullptr && MaxNumMOEs > 0) {
    paInfo[0].HaltReason = c->HaltReason();
    paInfo[0].Index = c->HaltIndex();
    if (paInfo[0].HaltReason == ZELVO_HALT_REASON_DATA_BP && paInfo[0].Index >= 0) {
      /* a data watchpoint is reported by its comparator unit, as hardware does */
      const SP_TARGET* pT = SP_Session().pTarget;
      // Up to here Index is the watchpoint's key in WPs. If key 5 uses unit 1, the caller gets 1;
      // a key no longer in the map gives -1.
      auto it = pT->WPs.find(paInfo[0].Index);
      paInfo[0].Index = it != pT->WPs.end() ? (int32_t)it->second.Unit : -1;
    }
  }
  return 1;
}

/*********************************************************************
 * Registers
 */
uint32_t SPI_ReadReg(uint32_t RegIndex) {
  // The 0 for a missing core looks the same as a register that holds 0.
  SP_CORE* c = _Core();
  return c != nullptr ? (uint32_t)c->ReadReg(RegIndex) : 0;
}

char SPI_WriteReg(uint32_t RegIndex, uint32_t Data) {
  SP_CORE* c = _Core();
  return c != nullptr && c->WriteReg(RegIndex, Data) == 0 ? 0 : 1;
}

namespace {
/* The trace line's index/value pairs of a register-array call. */
template <typename T>
void _TraceRegs(const uint32_t* paIndex, const T* paData, uint32_t n) {
  // Leaving early saves building the text for each call while tracing is off.
  if (!SP_TraceIsOn()) {
    return;
  }
  // Registers 0 and 1 holding 16 and 32 add ,"regs":[[0,16],[1,32]] to the line. The values are
  // decimal and widened to 64 bits first, so both element types print in full.
  std::string s = ",\"regs\":[";
  for (uint32_t i = 0; i < n; ++i) {
    s += (i ? ",[" : "[") + std::to_string(paIndex[i]) + "," + std::to_string((uint64_t)paData[i]) + "]";
  }
  SP_TraceCallExtra(s + "]");
}

// Shared by the 32-bit and 64-bit calls: T comes from the data pointer, and each value is cast to
// it. With n 0 null arrays are accepted; paStatus may be null at any time.
template <typename T>
int _ReadRegs(const uint32_t* paIndex, T* paData, uint8_t* paStatus, uint32_t n) {
  SP_CORE* c = _Core();
  if (c == nullptr || (n > 0 && (paIndex == nullptr || paData == nullptr))) {
    return -1;
  }
  for (uint32_t i = 0; i < n; ++i) {
    paData[i] = (T)c->ReadReg(paIndex[i]);
    if (paStatus != nullptr) {
      paStatus[i] = 0;
    }
  }
  // Traced after the loop, because the values are known only then; _WriteRegs traces before it
  // writes.
  _TraceRegs(paIndex, paData, n);
  return 0;
}
// A refused register does not end the loop. If the second of three fails, the other two are still
// written, paStatus reads 0, 1, 0 and the call returns -1.
template <typename T>
int _WriteRegs(const uint32_t* paIndex, const T* paData, uint8_t* paStatus, uint32_t n) {
  SP_CORE* c = _Core();
  if (c == nullptr || (n > 0 && (paIndex == nullptr || paData == nullptr))) {
    return -1;
  }
  _TraceRegs(paIndex, paData, n);
  int r = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int Ok = c->WriteReg(paIndex[i], paData[i]) == 0;
    if (paStatus != nullptr) {
      paStatus[i] = Ok ? 0 : 1;
    }
    if (!Ok) {
      r = -1;
    }
  }
  return r;
}
}  // namespace

int SPI_ReadRegs(const uint32_t* i, uint32_t* d, uint8_t* s, uint32_t n) { return _ReadRegs(i, d, s, n); }
int SPI_WriteRegs(const uint32_t* i, const uint32_t* d, uint8_t* s, uint32_t n) { return _WriteRegs(i, d, s, n); }
int SPI_ReadRegs_64(const uint32_t* i, uint64_t* d, uint8_t* s, uint32_t n) { return _ReadRegs(i, d, s, n); }
int SPI_WriteRegs_64(const uint32_t* i, const uint64_t* d, uint8_t* s, uint32_t n) { return _WriteRegs(i, d, s, n); }

/*********************************************************************
 * Debug registers of an Xtensa core (family 22): stored by index.
 */
namespace {
// Gives null in two cases: silently without a connection, and with a message naming sFn when the
// core is of another family.
SP_TARGET* _XtensaTarget(const char* sFn) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return nullptr;
  }
  if (pT->pCore->Conf().Family != 22) {
    SP_ErrorOut("%s: the connected core has no debug registers of this kind", sFn);
    return nullptr;
  }
  return pT;
}
}  // namespace

int SPI_WriteDebugReg(uint32_t RegIndex, uint32_t Data) {
  SP_TARGET* pT = _XtensaTarget("WriteDebugReg");
  if (pT == nullptr) {
    return -1;
  }
  pT->DebugRegs[RegIndex] = Data;
  return 0;
}

int SPI_ReadDebugReg(uint32_t RegIndex, uint32_t* pData) {
  SP_TARGET* pT = _XtensaTarget("ReadDebugReg");
  if (pT == nullptr || pData == nullptr) {
    return -1;
  }
  // A lookup with find leaves the map as it is; an index that was never written reads as 0.
  auto it = pT->DebugRegs.find(RegIndex);
  *pData = it != pT->DebugRegs.end() ? it->second : 0;
  return 0;
}

/* The execution timer: clock cycles since the last ClrExecTime (or since
 * the target was built), low and high word. */
int SPI_GetExecTime(uint32_t* pLow, uint32_t* pHigh) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || pLow == nullptr || pHigh == nullptr) {
    return -1;
  }
  // The difference is taken in 64 bits and then split: 0x100000005 cycles give low 5 and high 1.
  uint64_t n = SP_ClockCycles(pT) - pT->ExecTimeBase;
  *pLow = (uint32_t)n;
  *pHigh = (uint32_t)(n >> 32);
  return 0;
}

void SPI_ClrExecTime(void) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT != nullptr) {
    // Only the base moves. The clock itself must run on, because the timed activities and sampling
    // follow it.
    pT->ExecTimeBase = SP_ClockCycles(pT);
  }
}
