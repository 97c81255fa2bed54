/*
 * Parvi's probe: the project's connection fields as the framework's probe
 * selection reads them, opening the probe with the firmware and serial
 * lines, the project's script file and target interface, closing it, and
 * the scan-chain connection. Worker thread only.
 */
#include "APP_PARVI.h"

#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_PROJECT.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "PROJFILE.h"
#include "UTIL.h"

namespace {

// Guarded by no lock, since it is touched on the worker thread only. It becomes true once
// VEZOREVI_OpenEx has succeeded, and APP_CloseProbe clears it.
bool _IsOpen = false;

void _LibLog(const char* sText) { APP_LogOut(sText); }
void _LibError(const char* sText) { APP_ErrorOut(sText); }

/* A zeroed record on the heap. */
template <typename T>
std::unique_ptr<T> _New(void) {
  // The empty parentheses value-initialise the record, which zeroes a plain struct; without them
  // its fields would start with indeterminate values.
  return std::unique_ptr<T>(new T());
}

/* Sends "scriptfile" for a project that uses a script file; a refusal is
 * reported with the library's reply. */
void _SendScriptFile(const PROJ_CPU& Cpu) {
  char acProject[PROJFILE_NAME_SIZE] = "";
  PROJFILE_GetFileName(acProject, sizeof(acProject));
  // One byte more than the field, so a name that fills ScriptFile still has room for its
  // terminator.
  char acRel[sizeof(Cpu.ScriptFile) + 1];
  UTIL_CopyString(acRel, Cpu.ScriptFile, sizeof(acRel));
  char acPath[320];
  SYS_MakeAbsPath(acProject[0] != 0 ? acProject : nullptr, acRel, acPath, sizeof(acPath));
  char acCmd[320];
  PRINTF_Snprintf(acCmd, sizeof(acCmd), "scriptfile = \"%s\"", acPath);
  // Starts empty so that the error line below prints a defined text even when no reply is written.
  char acReply[128] = "";
  if (VEZOREVI_ExecCommand(acCmd, acReply, sizeof(acReply)) < 0) {
    APP_ErrorOutf("Failed to load script file \"%s\": %s", acPath, acReply);
  }
}

/* The connection fields of a GENERAL section. */
void _FromGeneral(APP_CONNECT_SETTINGS* p, const PROJ_GENERAL& g) {
  std::memset(p, 0, sizeof(*p));
  // Modes 0 to 2 are kept and a larger one falls back to 0, so a stored 5 gives HostIF 0.
  p->HostIF = g.ConnectMode <= 2 ? (uint8_t)g.ConnectMode : 0;
  // Number is a serial number or a port depending on HostIF, so HostIF has to be set first and
  // readers must check it before using Number.
  p->Number = p->HostIF == APP_HOSTIF_USB_SN ? g.USBSerialNo : g.USBPort;
  UTIL_CopyString(p->acHostName, g.HostName, sizeof(p->acHostName));
  p->UseModuleSelection = g.UseATEModuleSelection;
  std::memcpy(p->aModuleSel, g.aATEModuleSel, sizeof(p->aModuleSel));
}

}  // namespace

// An active override wins over the project's section. Without one, a null g leaves the settings
// all zero.
void APP_GetConnectSettings(APP_CONNECT_SETTINGS* p, const PROJ_GENERAL* g) {
  if (p == nullptr || APP_GetConnectOverride(p)) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  if (g != nullptr) {
    _FromGeneral(p, *g);
  }
}

// Reads the open project alone and never asks for the override. On -1 the caller's record is left
// untouched.
int APP_GetProjectConnection(APP_CONNECT_SETTINGS* p) {
  if (p == nullptr || PROJ_IsOpen() != 1) {
    return -1;
  }
  auto pGeneral = _New<PROJ_GENERAL>();
  PROJ_GetGeneralSettings(pGeneral.get());
  _FromGeneral(p, *pGeneral);
  return 0;
}

// Returns 1 when the probe is open at the end, whether this call opened it or an earlier one did.
// On an open probe neither the script file nor the interface is sent again. There is no early
// return, because the GUI disabled here must be enabled again at the end.
int APP_OpenProbe(int SelectInterface, int Verbose) {
  MainWindow* pWin = APP_GetMainWindow();
  GUI_EnableGUI(pWin, 0);
  if (!_IsOpen && APP_SelectProbe(Verbose) == 0) {
    // Null means success; otherwise the result is the error text to report.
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
        auto pCpu = _New<PROJ_CPU>();
        PROJ_GetCpuSettings(pCpu.get());
        // A refused script file is reported but does not stop the opening.
        if (pCpu->UseScriptFile) {
          _SendScriptFile(*pCpu);
        }
        // Only the low byte counts: 0x100 selects nothing, 1 selects the project's interface.
        if ((SelectInterface & 0xFF) != 0) {
          VEZOREVI_TIF_Select(PROJ_GetTargetIF());
        }
      }
      // Set before the notification, so code called from it already finds the probe open.
      _IsOpen = true;
      APP_OnProbeOpened();
    }
  }
  GUI_EnableGUI(pWin, 1);
  return _IsOpen ? 1 : 0;
}

void APP_CloseProbe(void) {
  if (!_IsOpen) {
    return;
  }
  VEZOREVI_Close();
  // Cleared before the notification for the same reason: APP_IsProbeOpen must answer 0 by then.
  _IsOpen = false;
  APP_OnProbeClosed();
  APP_ForgetScriptHandles();
}

int APP_IsProbeOpen(void) { return _IsOpen ? 1 : 0; }

// Returns null on success, else a constant text the caller must not free. It passes 0 for
// SelectInterface because it selects TargetIF itself. A failed connection leaves the probe open.
const char* APP_ConnectForScanChain(uint32_t TargetIF, int DeviceIndex, uint32_t SpeedKHz) {
  if (!APP_OpenProbe(0, 1)) {
    return "Could not connect to probe/ programmer.";
  }
  VEZOREVI_TIF_Select(TargetIF);
  auto pInfo = _New<MCUDB_DEVICE_INFO>();
  // A failed device lookup is not fatal: core and device name are then left unset and the
  // connection is still tried.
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
