/* TGT_Connect: connecting to the target core (interface, speed, identity,
 * halt or start, register set) and disconnecting from probe and target.
 * Every failure of the connect prints "Could not connect to target." as an
 * error and leaves run state 0, except the silent return when the library
 * already reports an error before the interface is selected. */
#include <cstring>

#include "OUT.h"
#include "PROBE.h"
#include "TGT_Internal.h"

namespace {

// Takes the core from an opened probe to a known run state and back again. TGT_Connect holds the
// probe lock around _Connect and turns a failure into the message and the run state. _Connect
// checks voltage first, then sets interface and speed, and lets the family it reads pick the table
// row that supplies the register builder and initialiser. The core is halted or started before the
// register set is built. TGT_Disconnect clears breakpoints while the probe is still open, then
// resets the shared state and register table.
constexpr uint32_t kMinVoltageMV = 1000;

bool _ErrorPending() { return VEZOREVI_HasError() != 0; }

bool _IsJTAG(uint32_t Interface) { return Interface == UTIL_TIF_JTAG || Interface == UTIL_TIF_CJTAG; }

/* Step 7: halt (with one reset retry) or start the core. Halted state in
 * *pHalted; false when the connect fails. */
bool _HaltOrStart(const TGT_SETTINGS& St, bool* pHalted) {
  int IsHalted = VEZOREVI_IsHalted();
  // A negative state is an error, so neither a halt nor a go is sent.
  if (IsHalted < 0) {
    return false;
  }
  if (St.HaltOnConnect) {
    if (IsHalted == 0) {
      OUT_Printf("Halting core...\n");
      if (VEZOREVI_Halt() != 0) {
        OUT_Printf("Halting target device failed. Trying again with reset\n");
        VEZOREVI_Reset();
        if (VEZOREVI_Halt() != 0) {
          OUT_Printf("Failed to halt target device on connect\n");
          return false;
        }
      }
    }
    *pHalted = true;
    return true;
  }
  // Go is sent for a definite 1 alone; a running core or an error result is left as it is.
  if (ZELVO_IsHalted() == 1) {
    VEZOREVI_Go();
  }
  *pHalted = false;
  return true;
}

/* Steps 1 to 8; 0, or -1 (with *pSilent for the silent return). */
int _Connect(bool* pSilent) {
  TGT_STATE& S = TGT_State();
  TGT_SETTINGS& St = *TGT_GetSettings();
  REGTAB* pTab = REGTAB_GetTable();
  VEZOREVI_ClrError();
  // Drops the registers of an earlier connect, so that an early failure does not leave the old
  // core's set in place.
  REGTAB_Free(pTab);
  REGTAB_Init(pTab);
  ZELVO_HW_STATUS HW;
  std::memset(&HW, 0, sizeof(HW));
  VEZOREVI_GetHWStatus(&HW);
  S.VTargetPrev.store(S.VTarget.load());
  S.VTarget.store(HW.VTarget);
  // HW was zeroed, so a status read that fills in nothing counts as 0 mV and fails here. 999
  // fails, 1000 passes.
  if (HW.VTarget < kMinVoltageMV) {
    S.VTargetPrev.store(0);
    return -1;
  }
  if (_ErrorPending()) {
    *pSilent = true;
    return -1;
  }
  VEZOREVI_TIF_Select(St.TargetInterface);
  // A negative IRPre or DRPre skips the chain position and leaves it to the library.
  if (_IsJTAG(St.TargetInterface) && St.IRPre >= 0 && St.DRPre >= 0) {
    VEZOREVI_ConfigJTAG(St.IRPre, St.DRPre);
  }
  TGT_SetSpeed(St.SpeedKHz);
  VEZOREVI_SetResetType(0);
  VEZOREVI_SetResetDelay(0);
  VEZOREVI_SetEndian(St.Endian);
  // The order matters: a pending error from the settings above stops before the connect is tried,
  // and the last check catches an error raised although the connect returned 0.
  if (_ErrorPending() || VEZOREVI_Connect() != 0 || _ErrorPending()) {
    return -1;
  }
  ZELVO_ID_DATA Id;
  std::memset(&Id, 0, sizeof(Id));
  VEZOREVI_GetIdData(&Id);
  pTab->Family = (uint32_t)VEZOREVI_GetDeviceFamily();
  pTab->CoreId = VEZOREVI_CORE_GetFound();
  VEZOREVI_Core2CoreName(pTab->CoreId, pTab->acCoreName, sizeof(pTab->acCoreName));
  pTab->acCoreName[sizeof(pTab->acCoreName) - 1] = '\0';
  const TGT_CORE_FAMILY* pRow = TGT_FindCoreFamily(pTab->Family);
  if (pRow == nullptr) {
    OUT_Error("Device family 0x%X is not supported by GDBServer.", pTab->Family);
    return -1;
  }
  if (_IsJTAG(St.TargetInterface)) {
    // ScanLen is cut to its low 16 bits: 0x00010004 prints as 4.
    OUT_Printf("\nZelvo found %d JTAG device%s, Total IRLen = %d\n", (int)Id.NumDevices, Id.NumDevices > 1 ? "s" : "",
               (int)(Id.ScanLen & 0xFFFF));
    OUT_Printf("JTAG ID: 0x%.8X (%s)\n", Id.aId[0], pTab->acCoreName);
    if (_ErrorPending()) {
      return -1;
    }
    VEZOREVI_GetConfigData(&S.NumJTAGDevices, &S.TotalIRLen);
  }
  if (_ErrorPending()) {
    return -1;
  }
  bool Halted = false;
  if (!_HaltOrStart(St, &Halted)) {
    return -1;
  }
  if (TGT_BuildRegisterSet(pTab, pRow, pTab->CoreId) < 0) {
    return -1;
  }
  if (Halted) {
    S.RunState.store(TGT_RUNSTATE_HALTED);
    // Registers are written on a halted core only; the option has no effect when the core was
    // started.
    if (St.InitRegs) {
      if (pRow->pfInitRegs != nullptr) {
        OUT_Printf("Initializing CPU registers...\n");
        pRow->pfInitRegs();
      } else {
        OUT_Printf("\"Init registers\" skipped: Option enabled but no InitRegs() routine available for the "
                   "connected core.\n");
      }
    }
  } else {
    S.RunState.store(TGT_RUNSTATE_RUNNING_GDB);
  }
  return 0;
}

}  // namespace

int TGT_Connect(void) {
  TGT_LOCK_GUARD Lock;
  bool Silent = false;
  if (_Connect(&Silent) == 0) {
    return 0;
  }
  if (!Silent) {
    OUT_Error("Could not connect to target.");
  }
  TGT_State().RunState.store(TGT_RUNSTATE_NO_CONNECTION);
  return -1;
}

void TGT_Disconnect(void) {
  TGT_LOCK_GUARD Lock;
  TGT_STATE& S = TGT_State();
  // 2 is the value TGT_ConnectProbe stores once the probe is fully set up.
  if (S.ProbeOpen.load() == 2) {
    if (S.SWOStarted.exchange(false)) {
      VEZOREVI_SWO_Control(1, nullptr);
    }
    TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
    // Must come before the close, because each entry is removed through the library.
    TGT_ClearAllPoints();
    char acReply[256];
    VEZOREVI_ExecCommand("ClrAllBPs", acReply, sizeof(acReply));
    VEZOREVI_Close();
  }
  REGTAB* pTab = REGTAB_GetTable();
  // From here on the reset also runs when no probe was open.
  REGTAB_Free(pTab);
  REGTAB_Init(pTab);
  S.ProbeOpen.store(0);
  S.RunState.store(TGT_RUNSTATE_NO_CONNECTION);
  TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
  S.SemihostingOn.store(false);
  S.SemiTrapBPHandle = 0;
  TGT_NotifyFlagListeners();
}
