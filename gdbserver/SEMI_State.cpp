/* SEMI_State: the semihosting state record: the terminal input ring (the
 * terminal thread writes it, the halt poll reads it, each under the input
 * lock), the installed operations table and its hooks into the target
 * layer, the pending File-I/O request, the settings of the monitor rows,
 * and the start-up and shutdown of it all. */
#include <atomic>
#include <cstring>
#include <mutex>

#include "FIFO.h"
#include "GDBSRV.h"
#include "OUT.h"
#include "SEMI.h"
#include "SEMI_Internal.h"
#include "SYS.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

bool _Initialised = false;
std::mutex _InputLock;
uint8_t* _pInput = nullptr;
FIFO _InputFifo;
// Atomic because SEMI_SetErrNo and SEMI_GetErrNo access it without taking a lock themselves.
std::atomic<uint32_t> _ErrNo{0};

// Translates the register table's PC entry into its probe register index for SEMI_OnHalt; without
// a PC entry, or with an index beyond NumAlloc, it falls back to 15.
int _OnHaltHook(uint64_t PC) {
  const REGTAB* pTab = REGTAB_GetTable();
  uint32_t r = 15;
  if (pTab->PCIndex != REGTAB_NO_INDEX && pTab->PCIndex < pTab->NumAlloc) {
    r = pTab->paEntry[pTab->PCIndex].ProbeRegIndex;
  }
  return SEMI_OnHalt(r, PC);
}

const TGT_SEMIHOSTING_HOOKS _Hooks = {_OnHaltHook, TGT_UpdateSemihostTrap};

void _NoEnable(const char*, char* sOut, uint32_t OutSize) {
  UTIL_Snprintf(sOut, OutSize, "Semi-hosting could not be enabled. Unsupported device family selected.");
}

}  // namespace

// With every entry null, SEMI_OnHalt and SEMI_OnFileIOReply return -1 and SEMI_Enable falls back
// to _NoEnable, so callers must test each entry before calling it.
const SEMI_TABLE SEMI_DisabledTable = {nullptr, nullptr, nullptr, nullptr};

SEMI_STATE& SEMI_GetState() {
  static SEMI_STATE s;
  return s;
}

void SEMI_SetErrNo(uint32_t ErrNo) { _ErrNo.store(ErrNo); }
uint32_t SEMI_GetErrNo(void) { return _ErrNo.load(); }

// -1 means that no handler is installed; a handler's own result passes through, such as the 1 the
// RISC-V and Xtensa tables return when the trap instructions are not at PC.
int SEMI_OnHalt(uint32_t PCRegIndex, uint64_t PC) {
  const SEMI_TABLE* p = SEMI_GetState().pTable;
  if (p == nullptr || p->pfOnHalt == nullptr) {
    return -1;
  }
  return p->pfOnHalt(PCRegIndex, PC);
}

// A reply counts only while a request is pending: one that comes after SEMI_Disable gets -1 and
// changes neither the error number nor the target registers. A successful reply leaves the earlier
// error number in place.
int SEMI_OnFileIOReply(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, uint32_t ErrNo) {
  TGT_AcquireLock();
  const SEMI_TABLE* p = SEMI_GetState().pTable;
  int r = -1;
  if (p != nullptr && p->pfOnFileIOReply != nullptr && SEMI_GetState().Req.Type != SEMI_REQ_NONE) {
    if (IsError) {
      SEMI_SetErrNo(ErrNo);
    }
    r = p->pfOnFileIOReply(pReply, RetCode, IsError, ErrNo);
  }
  TGT_ReleaseLock();
  return r;
}

int SEMI_IsRequestPending(void) {
  TGT_AcquireLock();
  int r = SEMI_GetState().Req.Type != SEMI_REQ_NONE ? 1 : 0;
  TGT_ReleaseLock();
  return r;
}

void SEMI_ClearRequest(void) {
  TGT_AcquireLock();
  SEMI_GetState().Req = SEMI_REQUEST();
  TGT_ReleaseLock();
}

void SEMI_TEST_SetRequest(uint32_t Type) {
  TGT_AcquireLock();
  SEMI_GetState().Req = {Type, Type == SEMI_REQ_FLEN ? 1u : 0u, 16, 0};
  TGT_ReleaseLock();
}

int SEMI_IsReadCharMarker(uint64_t Addr) {
  return Addr == (TGT_Is64Bit() ? SEMI_READC_MARKER64 : SEMI_READC_MARKER) ? 1 : 0;
}

uint32_t SEMI_GetBreakOnError(void) { return SEMI_GetState().BreakOnError; }
void SEMI_SetBreakOnError(uint32_t OnOff) { SEMI_GetState().BreakOnError = OnOff != 0 ? 1 : 0; }

// Semihosting that is already on is switched off before the table changes, so a family without
// support ends up off. Family 19, for example, selects SEMI_RISCVTable, whose pfEnable then
// switches it on again.
void SEMI_Enable(const char* sArgs, char* sOut, uint32_t OutSize) {
  TGT_AcquireLock();
  if (TGT_IsSemihostingEnabled()) {
    TGT_EnableSemihosting(0);
    TGT_UpdateSemihostTrap();
  }
  SEMI_STATE& S = SEMI_GetState();
  uint32_t Family = TGT_GetFamily();
  if (SEMI_FamilyIn(Family, {1, 3, 6, 7, 8, 9, 10, 11, 12, 14, 15, 20})) {
    S.pTable = &SEMI_ARMTable;
  } else if (Family == 19) {
    S.pTable = &SEMI_RISCVTable;
  } else if (Family == 22) {
    S.pTable = &SEMI_XtensaTable;
  } else {
    S.pTable = &SEMI_DisabledTable;
  }
  if (S.pTable->pfEnable != nullptr) {
    S.pTable->pfEnable(sArgs, sOut, OutSize);
  } else {
    _NoEnable(sArgs, sOut, OutSize);
  }
  TGT_ReleaseLock();
}

void SEMI_Disable(void) {
  TGT_AcquireLock();
  TGT_EnableSemihosting(0);
  TGT_UpdateSemihostTrap();
  SEMI_STATE& S = SEMI_GetState();
  S.pTable = &SEMI_DisabledTable;
  // Dropping the request makes SEMI_OnFileIOReply reject an answer still on its way from GDB.
  S.Req = SEMI_REQUEST();
  TGT_ReleaseLock();
}

void SEMI_Init(void) {
  if (_Initialised) {
    return;
  }
  {
    std::lock_guard<std::mutex> Guard(_InputLock);
    _pInput = static_cast<uint8_t*>(SYS_MEM_Alloc(SEMI_INPUT_BUFFER_SIZE, "SEMI: Terminal input buffer"));
    // If the allocation failed, the ring is set up with size 0 and start-up goes on.
    FIFO_Init(&_InputFifo, _pInput, _pInput != nullptr ? (int32_t)SEMI_INPUT_BUFFER_SIZE : 0);
  }
  // Set before the hooks go in, so a halt arriving through them already finds a table.
  SEMI_GetState().pTable = &SEMI_DisabledTable;
  TGT_SetSemihostingHooks(&_Hooks);
  _Initialised = true;
}

void SEMI_Free(void) {
  if (!_Initialised) {
    return;
  }
  {
    // Freeing and resetting share one lock scope, so SEMI_PutInputChar and SEMI_ReadInput cannot
    // reach the freed storage.
    std::lock_guard<std::mutex> Guard(_InputLock);
    SYS_MEM_Free(_pInput);
    _pInput = nullptr;
    FIFO_Init(&_InputFifo, nullptr, 0);
  }
  // The hooks go first, ahead of the files and the state their handlers use.
  TGT_SetSemihostingHooks(nullptr);
  TGT_AcquireLock();
  SEMI_FreeFiles();
  SEMI_GetState() = SEMI_STATE();
  TGT_ReleaseLock();
  _Initialised = false;
}

void SEMI_PutInputChar(uint8_t c) {
  std::lock_guard<std::mutex> Guard(_InputLock);
  FIFO_Write(&_InputFifo, &c, 1);
}

int SEMI_ReadInput(void* pBuffer, uint32_t NumBytes) {
  std::lock_guard<std::mutex> Guard(_InputLock);
  return FIFO_Read(&_InputFifo, pBuffer, (int)NumBytes);
}
