/* TGT_ConnectProbe: opening the probe (selection, the library's text
 * commands in their order, device and loader selection, identity lines)
 * and the selection operations of the monitor commands. */
#include <cstring>

#include "GDBSRV.h"
#include "OUT.h"
#include "PROBE.h"
#include "SYS.h"
#include "TGT_Internal.h"

namespace {

/* A text command; its result. */
int _Command(const char* sCmd, char* sReply = nullptr, int32_t ReplySize = 0) {
  return VEZOREVI_ExecCommand(sCmd, sReply, ReplySize);
}

/* Selection step: 0, or TGT_PROBE_NOT_OPENED after its message. */
int _Select(const TGT_SETTINGS& St) {
  // IP mode ignores the USB settings. With USB and neither a serial number nor a nickname type, or
  // with serial number 0, nothing is selected here and the result is still 0.
  if (St.ConnectMode == TGT_CONNECT_IP) {
    VEZOREVI_SelectIP(St.acHost, 0);
  } else if (St.USBSelectType == TGT_USB_SELECT_SN && St.SerialNo != 0) {
    if (VEZOREVI_EMU_SelectByUSBSN(St.SerialNo) < 0) {
      OUT_Printf("Could not select Zelvo with specified S/N (%d).\n", (int)St.SerialNo);
      return TGT_PROBE_NOT_OPENED;
    }
  } else if (St.USBSelectType == TGT_USB_SELECT_NICKNAME) {
    if (ZELVO_EMU_SelectByUSBNickname(St.acNickname) < 0) {
      OUT_Printf("Could not select Zelvo with specified nickname (%s).\n", St.acNickname);
      return TGT_PROBE_NOT_OPENED;
    }
  }
  return 0;
}

/* Loader selections and the device command: 0, or TGT_PROBE_SETUP_FAILED. */
int _SelectDevice(const TGT_SETTINGS& St) {
  // The index is needed for the bank and loader lookups below; the device itself is chosen later,
  // by name.
  int Index = VEZOREVI_DEVICE_GetIndex(St.acDevice);
  if (Index < 0) {
    OUT_Error("Failed to get index for device name '%s'.", St.acDevice);
    return TGT_PROBE_SETUP_FAILED;
  }
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  if (VEZOREVI_DEVICE_GetInfo(Index, &Info) < 0) {
    OUT_Error("Failed to get info for device '%s'.", St.acDevice);
    return TGT_PROBE_SETUP_FAILED;
  }
  char acCmd[768];
  char acReply[256];
  for (uint32_t i = 0; i < St.NumLoaderSel && i < TGT_MAX_LOADER_SEL; ++i) {
    const TGT_LOADER_SEL& L = St.aLoaderSel[i];
    // Banks 0 to 15 are looked up in Info. Index 16 or above gives no bank, so the name is empty
    // and the loader is looked up with address 0.
    const ZELVO_DEVICE_BANK* pBank = L.BankIndex < 16 ? &Info.aBank[L.BankIndex] : nullptr;
    const char* sBank = pBank != nullptr && pBank->sName != nullptr ? pBank->sName : "";
    uint32_t BankAddr = pBank != nullptr ? pBank->BaseAddr : 0;
    const char* sLoader = ZELVO_DEVICE_GetLoaderName(Index, BankAddr, L.LoaderIndex);
    if (sLoader == nullptr) {
      OUT_Error("Failed to get loader name for device '%s' flash bank no. %d ('%s' @ 0x%X), loader index %d.",
                 St.acDevice, (int)L.BankIndex, sBank, BankAddr, (int)L.LoaderIndex);
      return TGT_PROBE_SETUP_FAILED;
    }
    // The command takes the loader by name, so LoaderIndex had to be turned into one first. These
    // selections go out before the device command.
    UTIL_Snprintf(acCmd, sizeof(acCmd), "DEVICE_SelectLoader BankAddr=0x%X Loader=%s", BankAddr, sLoader);
    if (_Command(acCmd, acReply, sizeof(acReply)) < 0) {
      OUT_Error("Failed to select loader for device '%s' flash bank no. %d ('%s'), loader %s.", St.acDevice,
                 (int)L.BankIndex, sBank, sLoader);
      return TGT_PROBE_SETUP_FAILED;
    }
    OUT_Printf("Selected loader '%s' for flash bank no. %d ('%s' @ 0x%X).\n", sLoader, (int)L.BankIndex, sBank,
               BankAddr);
  }
  // The question mark appears only when there are parameters: device X with parameters a=1 gives
  // "device = X?a=1", without them "device = X".
  UTIL_Snprintf(acCmd, sizeof(acCmd), "device = %s%s%s", St.acDevice, St.acDeviceParams[0] != '\0' ? "?" : "",
                St.acDeviceParams);
  // The buffer may still hold a loader reply, which would otherwise show up in the message below
  // when the library writes none.
  acReply[0] = '\0';
  if (_Command(acCmd, acReply, sizeof(acReply)) < 0) {
    OUT_Printf("Failed to set device (%s). Unknown device selected?%s\n", St.acDevice, acReply);
    // Outside strict mode a refused device is only reported and the setup goes on.
    if (St.StrictMode) {
      return TGT_PROBE_SETUP_FAILED;
    }
  }
  return 0;
}

/* Serial numbers of the Ostrevan edition. */
bool _IsOstrevanSN(int SN) { return (SN >= 4868 && SN <= 4872) || (SN >= 5183 && SN <= 5202); }

/* Firmware, hardware, OEM edition and serial number lines. */
void _PrintIdentity(TGT_SETTINGS& St) {
  char acFW[256];
  acFW[0] = '\0';
  VEZOREVI_GetFirmwareString(acFW, sizeof(acFW));
  OUT_Printf("Firmware: %s\n", acFW);
  uint32_t v = VEZOREVI_GetHardwareVersion();
  // The last two digits are dropped and the minor part is padded: 90300 prints V9.03, since 90300
  // / 10000 is 9 and 903 % 100 is 3.
  OUT_Printf("Hardware: V%d.%.2d\n", (int)(v / 10000), (int)(v / 100 % 100));
  int SN = VEZOREVI_GetSN();
  char acOEM[64];
  std::memset(acOEM, 0, sizeof(acOEM));
  VEZOREVI_GetOEMString(acOEM);
  acOEM[sizeof(acOEM) - 1] = '\0';
  // Either sign is enough: serial number 4870 counts even when the OEM string is empty.
  bool Ostrevan = std::strcmp(acOEM, "OSTREVAN") == 0 || _IsOstrevanSN(SN);
  if (Ostrevan) {
    OUT_Printf("Ostrevan found !\n");
  }
  if (std::strcmp(acOEM, "TESSOWA") == 0) {
    OUT_Printf("TESSOWA found !\n");
    // Overrides the user's setting; TGT_Connect later passes this value to the library.
    St.Endian = 0;  /* this edition runs little endian only */
  }
  if (SN >= 0) {
    OUT_Printf("S/N: %d%s\n", SN, Ostrevan ? " (OSTREVAN)" : "");
  }
  if (acOEM[0] != '\0') {
    OUT_Printf("OEM: %s\n", acOEM);
  }
}

}  // namespace

// Runs in a fixed order: library options, probe selection, open, then files, device, script and
// power. ProbeOpen becomes 2 only at the end, so an early return does not mark the probe as open.
int TGT_ConnectProbe(void) {
  TGT_LOCK_GUARD Lock;
  TGT_STATE& S = TGT_State();
  TGT_SETTINGS& St = *TGT_GetSettings();
  char acCmd[512];
  char acReply[256];
  // Installed before the first command, so that warnings from the setup itself reach the handler.
  VEZOREVI_SetWarnOutHandler(GDBSRV_OnDLLWarning);
  if (St.NoGUI) {
    _Command("SuppressGUI = 1");
  }
  if (!St.LocalhostOnly) {
    _Command("QuorlTelnetAllowNonLocalClient 1");
  }
  if (St.TelnetPort >= 0) {
    UTIL_Snprintf(acCmd, sizeof(acCmd), "SetQuorlTelnetPort %d", (int)St.TelnetPort);
    acReply[0] = '\0';
    // A failed command is not fatal: its reply is printed if there is one and the setup continues.
    if (_Command(acCmd, acReply, sizeof(acReply)) != 0 && acReply[0] != '\0') {
      OUT_Printf("%s\n", acReply);
    }
  }
  int r = _Select(St);
  if (r != 0) {
    return r;
  }
  OUT_Printf("Connecting to Zelvo...\n");
  // Stays null unless user actions are to be reported, so the open then gets no log handler.
  ZELVO_LOG_FUNC* pfLog = nullptr;
  if (St.ReportUserAct) {
    _Command("ReportPendingUserAct = 1");
    pfLog = GDBSRV_OnDLLLog;
  }
  // The open returns null on success; a non-null result means it failed.
  if (VEZOREVI_OpenEx(pfLog, GDBSRV_OnDLLError) != nullptr) {
    OUT_Printf("Connecting to Zelvo failed. Connected correctly?\n");
    return TGT_PROBE_NOT_OPENED;
  }
  OUT_Printf("Zelvo is connected.\n");
  if (St.acSettingsFile[0] != '\0') {
    UTIL_Snprintf(acCmd, sizeof(acCmd), "ProjectFile = %s", St.acSettingsFile);
    _Command(acCmd);
  }
  if (St.acDevicesXMLPath[0] != '\0') {
    UTIL_Snprintf(acCmd, sizeof(acCmd), "ZelvoDevicesXMLPath = %s", St.acDevicesXMLPath);
    _Command(acCmd);
  }
  if (St.StrictMode) {
    _Command("HideDeviceSelection=1");
  }
  if (St.NoGUI) {
    _Command("DisableInfoWinFlashDL");
    _Command("DisableInfoWinFlashBPs");
    ZELVO_SetFlashProgProgressCallback(OUT_FlashProgress);
  }
  if (St.acDevice[0] != '\0') {
    r = _SelectDevice(St);
    if (r != 0) {
      return r;
    }
  } else if (St.StrictMode) {
    // Without strict mode a missing device name is accepted and the device step is skipped.
    OUT_Error("Strict mode requires device selection.");
    return TGT_PROBE_SETUP_FAILED;
  }
  if (St.acScriptFile[0] != '\0') {
    UTIL_Snprintf(acCmd, sizeof(acCmd), "ScriptFile = %s", St.acScriptFile);
    _Command(acCmd);
  }
  _PrintIdentity(St);
  // A negative delay leaves the supply alone; 0 switches it on without waiting.
  if (St.SupplyPowerDelayMs >= 0) {
    _Command("SupplyPower = 1");
    SYS_Sleep((uint32_t)St.SupplyPowerDelayMs);
  }
  // Read after the supply and its delay, so VTarget includes the power just switched on.
  // TGT_Connect moves this value to VTargetPrev when it measures again.
  ZELVO_HW_STATUS HW;
  std::memset(&HW, 0, sizeof(HW));
  VEZOREVI_GetHWStatus(&HW);
  S.VTarget.store(HW.VTarget);
  VEZOREVI_EnableSoftBPs(1);
  S.SpeedInEffect.store(St.SpeedKHz);
  S.RunState.store(TGT_RUNSTATE_NO_CONNECTION);
  TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
  // Set after the other state and before the listeners are told, so they see a finished setup.
  // TGT_Disconnect closes the probe only at this value.
  S.ProbeOpen.store(2);
  TGT_NotifyFlagListeners();
  return TGT_PROBE_OPEN;
}

/*********************************************************************
 * Selection and interface of the monitor commands
 */
namespace {
int _SelectTIF(uint32_t Interface) {
  TGT_LOCK_GUARD Lock;
  // Stored as well as selected, because TGT_Connect selects the interface from the settings again.
  TGT_GetSettings()->TargetInterface = Interface;
  return VEZOREVI_TIF_Select(Interface);
}
}  // namespace

int TGT_SelectJTAG(void) { return _SelectTIF(UTIL_TIF_JTAG); }
int TGT_SelectSWD(void) { return _SelectTIF(UTIL_TIF_SWD); }
int TGT_SelectFINE(void) { return _SelectTIF(UTIL_TIF_FINE); }
int TGT_SelectCJTAG(void) { return _SelectTIF(UTIL_TIF_CJTAG); }
int TGT_SelectICSP(void) { return _SelectTIF(UTIL_TIF_ICSP); }

int TGT_SelectUSBBySN(uint32_t SerialNo) {
  TGT_LOCK_GUARD Lock;
  TGT_SETTINGS& St = *TGT_GetSettings();
  St.SerialNo = SerialNo;
  // Values 0 to 3 go to the plain USB selection, 4 and above are taken as serial numbers.
  return SerialNo < 4 ? VEZOREVI_SelectUSB(SerialNo) : VEZOREVI_EMU_SelectByUSBSN(SerialNo);
}

int TGT_SelectUSBByNickname(const char* sNickname) {
  TGT_LOCK_GUARD Lock;
  TGT_SETTINGS& St = *TGT_GetSettings();
  // A null nickname is stored as an empty string, so the call below does not get a null pointer.
  UTIL_CopyString(St.acNickname, sNickname != nullptr ? sNickname : "", sizeof(St.acNickname));
  return ZELVO_EMU_SelectByUSBNickname(St.acNickname);
}

int TGT_SelectIP(const char* sHost) {
  TGT_LOCK_GUARD Lock;
  TGT_SETTINGS& St = *TGT_GetSettings();
  // The default stays when the name is null, empty or too long. A name must be shorter than the
  // buffer to leave room for its terminator; a longer one is dropped whole instead of being cut to
  // a different host.
  UTIL_CopyString(St.acHost, "localhost", sizeof(St.acHost));
  if (sHost != nullptr && sHost[0] != '\0' && std::strlen(sHost) < sizeof(St.acHost)) {
    UTIL_CopyString(St.acHost, sHost, sizeof(St.acHost));
  }
  return VEZOREVI_SelectIP(St.acHost, 0);
}
