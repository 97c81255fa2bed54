/*
 * Probe selection and opening: the effective connection settings (the
 * command line's override or the project's GENERAL section), the library's
 * selection by USB port, serial number, nickname or host, opening with the
 * firmware and serial lines, the project script file and the target
 * interface, the gang-programmer flag, closing, the scan-chain connection
 * and the version lines. Worker thread only.
 */
#include "APP_CONNECT.h"

#include <cstring>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "PROJFILE.h"
#include "PROJ_Internal.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

// Keeps the program's one probe connection and the state that describes it: whether it is open,
// whether it is a gang model, and which settings override the project's. Opening runs from the
// effective settings through the library's selection call to the open itself, then applies the
// open project's script file and interface, and sets the open flag near the end. While that flag
// is set, a further open request changes nothing, so new settings take effect after APP_CloseProbe
// and another open. The scan-chain connection uses the same open path, then chooses interface,
// core, device and speed itself.
struct PROBE_STATE {
  bool IsOpen = false;
  bool IsGang = false;
  bool HasOverride = false;
  APP_CONNECT_SETTINGS Override;
};

PROBE_STATE _S;

/* Selection lines are logged only inside an operation and when asked for. */
bool _ShowLog(int Verbose) { return Verbose && APP_GetOperationDepth() > 0; }

void _NotFound(const char* sWhere) {
  APP_ErrorOutf("Probe/ Programmer %s not found.", sWhere);
}

void _LibLog(const char* sText) { APP_LogOut(sText); }
void _LibError(const char* sText) { APP_ErrorOut(sText); }

// Exact matches, not ranges: 41 and 42 count as gang programmers, 40 and 43 do not. An id that is
// not listed here makes APP_IsGangProgrammer return 0.
bool _IsGangId(uint32_t Id) {
  return Id == 27 || Id == 30 || Id == 41 || Id == 42 || Id == 48 || Id == 49;
}

/* Sends "scriptfile" for a project that uses a script file; a refusal is
 * reported with the library's reply. */
void _SendScriptFile(const PROJ_CPU& Cpu) {
  char acProject[PROJFILE_NAME_SIZE] = "";
  PROJFILE_GetFileName(acProject, sizeof(acProject));
  char acRel[sizeof(Cpu.ScriptFile) + 1];
  UTIL_CopyString(acRel, Cpu.ScriptFile, sizeof(acRel));
  char acPath[320];
  // The script name is resolved against the project file. A project without a file name passes
  // null as the base, not an empty string.
  SYS_MakeAbsPath(acProject[0] != 0 ? acProject : nullptr, acRel, acPath, sizeof(acPath));
  char acCmd[320];
  PRINTF_Snprintf(acCmd, sizeof(acCmd), "scriptfile = \"%s\"", acPath);
  char acReply[128] = "";
  // A refusal is reported and nothing more: APP_OpenProbe carries on and the probe still counts as
  // open.
  if (VEZOREVI_ExecCommand(acCmd, acReply, sizeof(acReply)) < 0) {
    APP_ErrorOutf("Failed to load script file \"%s\": %s", acPath, acReply);
  }
}

}  // namespace

// Stores a copy, so the caller's record need not outlive the call. Null lifts the override by
// clearing the flag; the old record stays behind unread.
void APP_OverrideConnectSettings(const APP_CONNECT_SETTINGS* pSettings) {
  _S.HasOverride = pSettings != nullptr;
  if (pSettings != nullptr) {
    _S.Override = *pSettings;
  }
}

void APP_GetConnectSettings(APP_CONNECT_SETTINGS* p, const PROJ_GENERAL* g) {
  if (p == nullptr) {
    return;
  }
  // The override replaces the project's settings as a whole; no field is mixed in from g.
  if (_S.HasOverride) {
    *p = _S.Override;
    return;
  }
  // Zeroing first gives a null g a defined result. It also leaves acNickname empty for project
  // settings, since nothing below fills it.
  std::memset(p, 0, sizeof(*p));
  if (g == nullptr) {
    return;
  }
  // A mode above 2 falls back to 0: ConnectMode 3 gives HostIF 0. Number depends on the HostIF set
  // here, so this line has to come first.
  p->HostIF = g->ConnectMode <= 2 ? (uint8_t)g->ConnectMode : 0;
  p->Number = p->HostIF == APP_HOSTIF_USB_SN ? g->USBSerialNo : g->USBPort;
  UTIL_CopyString(p->acHostName, g->HostName, sizeof(p->acHostName));
  p->UseModuleSelection = g->UseATEModuleSelection;
  std::memcpy(p->aModuleSel, g->aATEModuleSel, sizeof(p->aModuleSel));
}

int APP_SelectProbe(int Verbose) {
  auto pGeneral = PROJ__New<PROJ_GENERAL>();
  if (PROJ_IsOpen() == 1) {
    PROJ_GetGeneralSettings(pGeneral.get());
  }
  char acLog[512] = "";
  if (SETUP_GetEnableZelvoLog(1)) {
    SETUP_GetZelvoLogFile(acLog, sizeof(acLog));
  }
  // Null is passed when logging is off or no path is set. This runs at each selection, before the
  // library is opened, so a changed log setting is picked up at the next one.
  VEZOREVI_SetLogFile(acLog[0] != 0 ? acLog : nullptr);
  APP_CONNECT_SETTINGS c;
  APP_GetConnectSettings(&c, pGeneral.get());
  char acWhere[200];
  switch (c.HostIF) {
    case APP_HOSTIF_USB_SN:
      if (_ShowLog(Verbose)) {
        APP_LogOutf("Connecting via USB to probe/ programmer with SN %d", (int)c.Number);
      }
      if (VEZOREVI_EMU_SelectByUSBSN(c.Number) == -1) {
        APP_ErrorOutf("Probe/ Programmer with SN %d not found.\nCheck the project settings and your connected probe/ "
                      "programmer.",
                      (int)c.Number);
        return -1;
      }
      return 0;
    case APP_HOSTIF_IP:
      if (_ShowLog(Verbose)) {
        APP_LogOutf("Connecting via TCP/IP to %s", c.acHostName);
      }
      if (VEZOREVI_SelectIP(c.acHostName, 0) != 0) {
        PRINTF_Snprintf(acWhere, sizeof(acWhere), "at %s", c.acHostName);
        _NotFound(acWhere);
        return -1;
      }
      return 0;
    case APP_HOSTIF_USB_NICK: {
      char acNick[sizeof(c.acNickname) + 1];
      UTIL_CopyString(acNick, c.acNickname, sizeof(acNick));
      if (_ShowLog(Verbose)) {
        APP_LogOutf("Connecting via USB to probe/ programmer with nickname \"%s\"", acNick);
      }
      if (ZELVO_EMU_SelectByUSBNickname(acNick) < 0) {
        PRINTF_Snprintf(acWhere, sizeof(acWhere), "with nickname \"%s\"", acNick);
        _NotFound(acWhere);
        return -1;
      }
      return 0;
    }
    // Takes every HostIF without a case of its own; for project settings, Number then holds the
    // USB port.
    default:
      if (_ShowLog(Verbose)) {
        APP_LogOutf("Connecting via USB to probe/ programmer device %d", (int)c.Number);
      }
      if (VEZOREVI_SelectUSB(c.Number) < 0) {
        PRINTF_Snprintf(acWhere, sizeof(acWhere), "on USB port %d", (int)c.Number);
        _NotFound(acWhere);
        return -1;
      }
      return 0;
  }
}

int APP_OpenProbe(int SelectInterface, int Verbose) {
  MainWindow* pWin = APP_GetMainWindow();
  // The GUI stays disabled until the matching call at the end, so a failure in between must fall
  // through to it; an early return would leave the window disabled.
  GUI_EnableGUI(pWin, 0);
  // For a probe that is already open, neither the script file nor the interface is sent again. A
  // failed selection has reported its own error, so it needs no else branch.
  if (!_S.IsOpen && APP_SelectProbe(Verbose) == 0) {
    const char* sError = VEZOREVI_OpenEx(_LibLog, _LibError);
    if (sError != nullptr) {
      APP_ErrorOut(sError);
    } else {
      char acFirmware[320] = "";
      VEZOREVI_GetFirmwareString(acFirmware, sizeof(acFirmware));
      int SN = VEZOREVI_GetSN();
      if (Verbose) {
        APP_LogOutf("Probe/ Programmer firmware: %s", acFirmware);
        APP_LogOutf("Probe/ Programmer S/N: %d", SN);
      }
      if (PROJ_IsOpen() == 1) {
        auto pCpu = PROJ__New<PROJ_CPU>();
        PROJ_GetCpuSettings(pCpu.get());
        if (pCpu->UseScriptFile) {
          _SendScriptFile(*pCpu);
        }
        // Just the low byte counts: 1 selects the project's interface, 0x100 does not. The script
        // file goes out first.
        if ((SelectInterface & 0xFF) != 0) {
          VEZOREVI_TIF_Select(PROJ_GetTargetIF());
        }
      }
      _S.IsOpen = true;
      _S.IsGang = _IsGangId(VEZOREVI_EMU_GetProductId());
    }
  }
  GUI_EnableGUI(pWin, 1);
  // Reports the state, not this call's work: a probe that was open before also gives 1.
  return _S.IsOpen ? 1 : 0;
}

// Does nothing when the probe is closed, so it can be called repeatedly. Script handles are
// forgotten along with the connection.
void APP_CloseProbe(void) {
  if (!_S.IsOpen) {
    return;
  }
  VEZOREVI_Close();
  _S.IsOpen = false;
  _S.IsGang = false;
  APP_ForgetScriptHandles();
}

int APP_IsProbeOpen(void) { return _S.IsOpen ? 1 : 0; }

int APP_IsGangProgrammer(void) { return _S.IsGang ? 1 : 0; }

// Opens with SelectInterface 0, because TargetIF is selected right afterwards and also replaces
// the interface of a probe that was already open. When connecting fails, the probe stays open and
// closing it is left to the caller.
const char* APP_ConnectForScanChain(uint32_t TargetIF, int DeviceIndex, uint32_t SpeedKHz) {
  if (!APP_OpenProbe(0, 1)) {
    return "Could not connect to probe/ programmer.";
  }
  VEZOREVI_TIF_Select(TargetIF);
  auto pInfo = PROJ__New<MCUDB_DEVICE_INFO>();
  // An unknown device is no reason to stop: core and device selection are skipped and the
  // connection is tried with interface and speed alone.
  if (MCUDB_GetDeviceInfo(DeviceIndex, pInfo.get(), APP_Report, nullptr) == 0) {
    VEZOREVI_CORE_Select(pInfo->Lib.Core);
    if (pInfo->Lib.sName != nullptr && pInfo->Lib.sName[0] != 0) {
      char acCmd[320];
      PRINTF_Snprintf(acCmd, sizeof(acCmd), "Device = %s", pInfo->Lib.sName);
      VEZOREVI_ExecCommand(acCmd, nullptr, 0);
    }
  }
  VEZOREVI_SetSpeed(SpeedKHz);
  return VEZOREVI_Connect() != 0 ? "Could not connect to target." : nullptr;
}

void APP_LogVersions(void) {
  MainWindow* pWin = APP_GetMainWindow();
  char ac[129];
  PRINTF_Snprintf(ac, sizeof(ac), "%s (%s compiled %s %s)", APP_GetVersionText(), APP_GetProductName(), __DATE__,
                  __TIME__);
  GUI_Log(pWin, ac);
  UTIL_VERSION_INFO v;
  std::memset(&v, 0, sizeof(v));
  UTIL_DecodeVersion(&v, VEZOREVI_GetDLLVersion());
  const char* sDate = VEZOREVI_GetCompileDateTime();
  // The minor number is padded to two digits: major 9, minor 6 and revision "a" print as V9.06a. A
  // null compile date prints as empty text.
  PRINTF_Snprintf(ac, sizeof(ac), "VezorEVI.dll V%d.%02d%s (DLL compiled %s)", (int)v.Major, (int)v.Minor,
                  v.acRevision, sDate != nullptr ? sDate : "");
  GUI_Log(pWin, ac);
}
