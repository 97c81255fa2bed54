/* TGT_Lock: the probe lock, the layer's state and settings, and the simple
 * locked calls (versions, status, debug-port, CSR, CP15 and ICE access).
 * The lock is created on first use, before a second thread can use the
 * probe (the parent thread connects the probe first). */
#include <atomic>
#include <cstring>

#include "PROBE.h"
#include "TGT_Internal.h"
#include "UTIL_NET.h"

namespace {

// TGT_GetSettings hands out a pointer to this one block, so changes such as those of TGT_SetEndian
// and TGT_ConfigJTAG are seen by everyone who reads it later.
TGT_SETTINGS _Settings;
bool _SettingsDone = false;
// Static storage starts each slot as null, which marks it free. The slots are atomic because
// listeners are added and called without the probe lock.
std::atomic<void (*)(void)> _apfFlagListener[4];

}  // namespace

// Built on the first call. The reference comes without a lock: the atomic fields may be used
// alone, but Stop and the semihosting and trap fields need the probe lock held.
TGT_STATE& TGT_State() {
  static TGT_STATE s_State;
  return s_State;
}

// Recursive because locked calls nest: TGT_RTOSReadReg holds it while _Access takes it again. A
// plain mutex would block the thread on itself.
std::recursive_mutex& TGT_ProbeLock() {
  static std::recursive_mutex s_Lock;
  return s_Lock;
}

// Each call needs its own TGT_Unlock on the same thread; after nested calls only the last unlock
// lets other threads in.
int TGT_Lock(void) {
  TGT_ProbeLock().lock();
  return 0;
}

int TGT_Unlock(void) {
  TGT_ProbeLock().unlock();
  return 0;
}

int TGT_AcquireLock(void) { return TGT_Lock(); }
int TGT_ReleaseLock(void) { return TGT_Unlock(); }

// The memset gives fields not named below the value 0, so Endian starts as little endian and
// VerifyDownload as off. Calling this again throws away all changed settings.
void TGT_InitSettings(void) {
  std::memset(&_Settings, 0, sizeof(_Settings));
  _Settings.TargetInterface = UTIL_TIF_JTAG;
  _Settings.IRPre = -1;
  _Settings.DRPre = -1;
  _Settings.SpeedKHz = 4000;
  _Settings.ConnectMode = TGT_CONNECT_USB;
  UTIL_CopyString(_Settings.acHost, "localhost", sizeof(_Settings.acHost));
  _Settings.SupplyPowerDelayMs = -1;
  _Settings.TelnetPort = -1;
  _Settings.LocalhostOnly = 1;
  _Settings.HaltOnConnect = 1;
  _SettingsDone = true;
}

TGT_SETTINGS* TGT_GetSettings(void) {
  if (!_SettingsDone) {
    TGT_InitSettings();
  }
  return &_Settings;
}

// Answers from the stored setting and does not ask the target.
int TGT_IsBigEndian(void) { return TGT_GetSettings()->Endian != 0 ? 1 : 0; }

void TGT_FormatAddr(char* sBuf, uint32_t BufSize, uint64_t Addr) { UTIL_FormatAddr0x(sBuf, BufSize, Addr); }

// Takes no lock, so the caller must hold it, as TGT_Halt and TGT_AnalyseHalt do. WatchAddr is left
// alone because _DataWatchpoint sets it separately.
void TGT_SetStop(uint32_t Signal, uint32_t Kind) {
  TGT_STATE& S = TGT_State();
  S.Stop.Signal = Signal;
  S.Stop.Kind = Kind;
}

uint32_t TGT_GetDLLVersion(void) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_GetDLLVersion();
}

int TGT_GetHWStatus(ZELVO_HW_STATUS* pStatus) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_GetHWStatus(pStatus);
}

int TGT_GetResetTypeDesc(uint32_t ResetType, const char** psName, const char** psDesc) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_GetResetTypeDesc(ResetType, psName, psDesc);
}

int TGT_ReadDAPReg(uint32_t Index, uint32_t APnDP, uint32_t* pValue) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_CORESIGHT_ReadAPDPReg((uint8_t)Index, (uint8_t)APnDP, pValue);
}

int TGT_WriteDAPReg(uint32_t Index, uint32_t APnDP, uint32_t Value) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_CORESIGHT_WriteAPDPReg((uint8_t)Index, (uint8_t)APnDP, Value);
}

int TGT_ReadAPEx(uint32_t APBase, uint32_t RegOff, uint32_t* pValue) {
  TGT_LOCK_GUARD Lock;
  return PROBE_ReadItemAPSpace(APBase, RegOff, pValue);
}

int TGT_ReadMemAP(uint32_t APBase, uint64_t Addr, uint32_t NumItems, uint32_t Flags, uint32_t* paData) {
  TGT_LOCK_GUARD Lock;
  return PROBE_ReadMemAP(APBase, Addr, NumItems, Flags, paData);
}

int TGT_ReadCSR(uint32_t CSRIndex, uint64_t* pValue, uint32_t Size) {
  TGT_LOCK_GUARD Lock;
  return PROBE_ReadCSR(CSRIndex, pValue, Size);
}

int TGT_WriteCSR(uint32_t CSRIndex, uint64_t Value, uint32_t Size) {
  TGT_LOCK_GUARD Lock;
  return PROBE_WriteCSR(CSRIndex, Value, Size);
}

int TGT_ReadCP15(uint32_t CRn, uint32_t CRm, uint32_t op1, uint32_t op2, uint32_t* pValue) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_CP15_ReadEx((uint8_t)CRn, (uint8_t)CRm, (uint8_t)op1, (uint8_t)op2, pValue);
}

int TGT_WriteCP15(uint32_t CRn, uint32_t CRm, uint32_t op1, uint32_t op2, uint32_t Value) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_CP15_WriteEx((uint8_t)CRn, (uint8_t)CRm, (uint8_t)op1, (uint8_t)op2, Value);
}

void TGT_WriteICEReg(uint32_t RegIndex, uint32_t Value) {
  TGT_LOCK_GUARD Lock;
  VEZOREVI_WriteICEReg(RegIndex, Value, 0);
}

int TGT_ExecCommand(const char* sCmd, char* sReply, int32_t ReplySize) {
  TGT_LOCK_GUARD Lock;
  return VEZOREVI_ExecCommand(sCmd, sReply, ReplySize);
}

int TGT_ReadRegs64(const uint32_t* paRegIndex, uint64_t* paData, uint32_t NumRegs) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_ReadRegs_64(paRegIndex, paData, nullptr, NumRegs);
}

int TGT_EraseChip(void) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_EraseChip();
}

// An atomic load without the lock, so a reader does not wait behind a long probe operation.
uint32_t TGT_GetRunState(void) { return TGT_State().RunState.load(); }
void TGT_SetRunState(uint32_t RunState) { TGT_State().RunState.store(RunState); }

// Copies the whole record under the lock, so signal, kind and watch address belong to the same
// stop.
void TGT_GetStopInfo(TGT_STOP_INFO* pInfo) {
  TGT_LOCK_GUARD Lock;
  *pInfo = TGT_State().Stop;
}

void TGT_SetStopInfo(const TGT_STOP_INFO* pInfo) {
  TGT_LOCK_GUARD Lock;
  TGT_State().Stop = *pInfo;
}

int TGT_IsProbeOpen(void) { return TGT_State().ProbeOpen.load() == 2 ? 1 : 0; }
uint32_t TGT_GetTargetVoltage(void) { return TGT_State().VTarget.load(); }
uint32_t TGT_GetSpeedInEffect(void) { return TGT_State().SpeedInEffect.load(); }
uint32_t TGT_GetResumeTimeMs(void) { return TGT_State().ResumeTimeMs.load(); }

// Only the pointer is kept, so the table must stay valid while it is set. Null is allowed: _Run
// and TGT_PollHalted test for it.
void TGT_SetSemihostingHooks(const TGT_SEMIHOSTING_HOOKS* pHooks) {
  TGT_LOCK_GUARD Lock;
  TGT_State().pSemihosting = pHooks;
}

// The flag is stored before the listeners run, so they see the new state. The trap breakpoint is
// not touched here; that takes a call of TGT_UpdateSemihostTrap.
void TGT_EnableSemihosting(int OnOff) {
  TGT_LOCK_GUARD Lock;
  TGT_State().SemihostingOn.store(OnOff != 0);
  TGT_NotifyFlagListeners();
}

int TGT_IsSemihostingEnabled(void) { return TGT_State().SemihostingOn.load() ? 1 : 0; }

void TGT_SetSWOStarted(int OnOff) {
  TGT_State().SWOStarted.store(OnOff != 0);
  TGT_NotifyFlagListeners();
}

int TGT_IsSWOStarted(void) { return TGT_State().SWOStarted.load() ? 1 : 0; }

// Looks for the listener or the first free slot, whichever comes first. With A in slot 0, adding A
// again returns there, while adding B fails the exchange on slot 0 and lands in slot 1.
void TGT_AddFlagListener(void (*pfListener)(void)) {
  for (std::atomic<void (*)(void)>& Slot : _apfFlagListener) {
    // Set to null again for each slot, because a failed exchange overwrites it with the listener
    // found there.
    void (*pfFree)(void) = nullptr;
    if (Slot.load() == pfListener || Slot.compare_exchange_strong(pfFree, pfListener)) {
      return;
    }
  }
}

// Listeners run on the caller's thread in slot order, in some cases with the probe lock held. They
// are not told which flag changed and have to read the flags themselves.
void TGT_NotifyFlagListeners(void) {
  for (std::atomic<void (*)(void)>& Slot : _apfFlagListener) {
    void (*pf)(void) = Slot.load();
    if (pf != nullptr) {
      pf();
    }
  }
}
