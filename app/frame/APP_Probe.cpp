/*
 * Probe selection: the effective connection settings (the command line's
 * override or the open project's connection fields, asked of the program),
 * the library's selection by USB port, serial number, nickname or host,
 * the gang-programmer flag of the probe the program opened, and the version
 * lines. Worker thread only.
 */
#include "APP_CONNECT.h"

#include <cstring>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

// The fields have no lock and are not atomic, so calls from a second thread would race. Override
// has a meaning only while HasOverride is true.
struct PROBE_STATE {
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

// An id outside this list counts as no gang programmer, so a new gang model must be added here
// before APP_IsGangProgrammer reports it.
bool _IsGangId(uint32_t Id) {
  return Id == 27 || Id == 30 || Id == 41 || Id == 42 || Id == 48 || Id == 49;
}

}  // namespace

// The settings are copied, so the caller's struct may go away after the call. Null drops the
// override, and the project's fields apply again.
void APP_OverrideConnectSettings(const APP_CONNECT_SETTINGS* pSettings) {
  _S.HasOverride = pSettings != nullptr;
  if (pSettings != nullptr) {
    _S.Override = *pSettings;
  }
}

// A null p just asks whether an override is set. When the result is 0, *p is left untouched.
int APP_GetConnectOverride(APP_CONNECT_SETTINGS* p) {
  if (!_S.HasOverride) {
    return 0;
  }
  if (p != nullptr) {
    *p = _S.Override;
  }
  return 1;
}

void APP_GetEffectiveConnectSettings(APP_CONNECT_SETTINGS* p) {
  if (p == nullptr || APP_GetConnectOverride(p)) {
    return;
  }
  // Zeroing comes after the failed call, so fields the entry may have filled before it failed do
  // not reach the selection.
  if (APP_PROG_GetProjectConnection(p) != 0) {
    std::memset(p, 0, sizeof(*p));
  }
}

int APP_SelectProbe(int Verbose) {
  char acLog[512] = "";
  if (SETUP_GetEnableZelvoLog(1)) {
    SETUP_GetZelvoLogFile(acLog, sizeof(acLog));
  }
  // Handed over on each selection and before the select call, so a changed log setting reaches the
  // library with the next selection. A disabled log or an empty file name becomes null.
  VEZOREVI_SetLogFile(acLog[0] != 0 ? acLog : nullptr);
  APP_CONNECT_SETTINGS c;
  APP_GetEffectiveConnectSettings(&c);
  char acWhere[200];
  switch (c.HostIF) {
    case APP_HOSTIF_USB_SN:
      if (_ShowLog(Verbose)) {
        APP_LogOutf("Connecting via USB to probe/ programmer with SN %d", (int)c.Number);
      }
      // The failure test differs by call: exactly -1 here, any non-zero value for IP, any negative
      // value for nickname and USB port.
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
      // One byte longer than the field, so a nickname that fills the whole field still fits with
      // its terminator.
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
    // Any HostIF value not listed above ends here, with Number taken as the USB port.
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

// The product id is read once and its result kept, so this must run after the probe is open; later
// queries do not ask the library again.
void APP_OnProbeOpened(void) { _S.IsGang = _IsGangId(VEZOREVI_EMU_GetProductId()); }

void APP_OnProbeClosed(void) { _S.IsGang = false; }

int APP_IsGangProgrammer(void) { return _S.IsGang ? 1 : 0; }

void APP_LogVersions(void) {
  MainWindow* pWin = APP_GetMainWindow();
  char ac[129];
  // Date and time are those of compiling this source file, so they stay old when only other files
  // are rebuilt.
  PRINTF_Snprintf(ac, sizeof(ac), "%s (%s compiled %s %s)", APP_GetVersionText(), APP_GetProductName(), __DATE__,
                  __TIME__);
  GUI_Log(pWin, ac);
  UTIL_VERSION_INFO v;
  std::memset(&v, 0, sizeof(v));
  UTIL_DecodeVersion(&v, VEZOREVI_GetDLLVersion());
  const char* sDate = VEZOREVI_GetCompileDateTime();
  PRINTF_Snprintf(ac, sizeof(ac), "VezorEVI.dll V%d.%02d%s (DLL compiled %s)", (int)v.Major, (int)v.Minor,
                  v.acRevision, sDate != nullptr ? sDate : "");
  GUI_Log(pWin, ac);
}
