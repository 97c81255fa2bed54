/* QLOG_Connect: the logger's own probe session, from the probe selection
 * to the start of Quorl. */
#include <string.h>

#include "CONSOLE.h"
#include "PROBE.h"
#include "QLOG.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

// Turns the stored options into a running probe session in a fixed order: probe selection, script
// file, library open, device, interface and speed, target connection, then Quorl start. The first
// tested step that fails returns -1 and the later ones are not run. The library is not closed here
// on failure; QLOG_Main does that on its common way out.
constexpr uint32_t kErrorSize = 1024;
constexpr uint32_t kGoWaitMs = 500;

void _OnLog(const char*) {}

void _OnError(const char* sText) { CONSOLE_Printf("\nERROR: %s", sText != nullptr ? sText : ""); }

int _Error(const char* sText) {
  _OnError(sText);
  return -1;
}

/* One text command; an error text (when there is one) is printed. */
int _Command(const char* sFormat, const char* sValue, bool FailOnText) {
  char acCmd[QLOG_PATH_SIZE + 32];
  char acErr[kErrorSize] = "";
  UTIL_Snprintf(acCmd, (int32_t)sizeof(acCmd), sFormat, sValue);
  int r = VEZOREVI_ExecCommand(acCmd, acErr, (int32_t)sizeof(acErr));
  acErr[sizeof(acErr) - 1] = '\0';
  // With FailOnText false, a text that comes with a non-negative result is dropped and counts as
  // success.
  if (r < 0 || (FailOnText && acErr[0] != '\0')) {
    if (acErr[0] != '\0') {
      _OnError(acErr);
    }
    return -1;
  }
  return 0;
}

}  // namespace

int QLOG_Connect(void) {
  const QLOG_OPTIONS& o = QLOG_Options;
  // IP mode wins over a USB choice. Serial number 0 or an empty nickname selects nothing here.
  if (o.IPMode) {
    if (VEZOREVI_SelectIP(o.acHost, 0) == 1) {
      return -1;
    }
  } else if (o.SelectKind == 0 && o.SerialNo != 0) {
    if (VEZOREVI_EMU_SelectByUSBSN(o.SerialNo) < 0) {
      return -1;
    }
  } else if (o.SelectKind == 1 && o.acNickname[0] != '\0') {
    if (ZELVO_EMU_SelectByUSBNickname(o.acNickname) < 0) {
      return -1;
    }
  }
  if (o.acScriptFile[0] != '\0' && _Command("scriptfile=%s", o.acScriptFile, false) != 0) {
    return -1;
  }
  const char* sErr = VEZOREVI_OpenEx(_OnLog, _OnError);
  if (sErr != nullptr) {
    return _Error(sErr);
  }
  if (o.acDevice[0] != '\0' && _Command("device = %s", o.acDevice, true) != 0) {
    return -1;
  }
  VEZOREVI_TIF_Select((uint32_t)o.TargetIF);
  VEZOREVI_SetSpeed((uint32_t)o.Speed);
  if (VEZOREVI_Connect() != 0) {
    return _Error("Could not connect to target.");
  }
  // The core is let run when the connection count is exactly 1, so a halt under a shared probe
  // stays as it is.
  if (VEZOREVI_EMU_GetNumConnections() == 1 && VEZOREVI_IsHalted() == 1) {
    VEZOREVI_Go();
    SYS_Sleep(kGoWaitMs);
  }
  // The flag decides, not the value, so address 0 can be given. An address also makes the search
  // ranges unused.
  if (o.CBAddrGiven) {
    uint32_t aRec[1] = {o.CBAddr};
    ZELVO_QUORLTERMINAL_Control(0, aRec);
  } else {
    if (o.acRangesCmd[0] != '\0' && ZELVO_ExecCommand(o.acRangesCmd, nullptr, 0) != 0) {
      return _Error("Wrong syntax for \"-QuorlSearchRange\".\n");
    }
    ZELVO_QUORLTERMINAL_Control(0, nullptr);
  }
  return 0;
}
