/* APP_JobUpdateFW: job 1, the firmware of each record's probe updated or
 * replaced in turn, each step logged with its number and connection and the
 * line of the library's result. */
#include "APP_CFG.h"
#include "EMUCFG.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "UTIL_NET.h"
#include "ZELVOCONFIG_Internal.h"

namespace {

// Updates or replaces the firmware of several probes, one after another. APP_JobUpdateFW hands
// each record to APP_UpdateProbeFirmware, which logs the start, sends the commands below, selects
// and opens the probe, runs the library's update and logs the text APP_GetUpdateResultText finds
// for the result. A probe that fails does not stop the ones after it, and its result reaches the
// log but not the job result, which only tells whether there were records.
const char* const _asUpdateCmds[] = {"SuppressControlPanel", "SuppressBGThread", "DisableAutoUpdateFW",
                                     "SilentUpdateFW"};

struct RESULT_TEXT {
  int         Result;
  const char* sText;
};

const RESULT_TEXT _aUpdateText[] = {
    {0, "Updated successfully.\r\n"},
    {1, "Update canceled by user.\r\n"},
    {2, "Not updated, no host firmware available for this probe/ programmer.\r\n"},
    {3, "Not updated, probe/ programmer firmware is already up to date.\r\n"},
    {4, "Not updated, probe/ programmer firmware is newer than host firmware.\r\n"},
    {5, "Updated successfully, probe/ programmer firmware was older than host firmware.\r\n"},
    {6, "Updated successfully, probe/ programmer firmware was invalid.\r\n"},
    {-1, "Error.\r\n"},
    {-2, "Error, probe/ programmer firmware could not be identified.\r\n"},
    {-3, "Error, timestamp in firmware string not found.\r\n"},
};

}  // namespace

const char* APP_GetUpdateResultText(int Result, int Replace) {
  // Tested before the table, whose line for 6 speaks of an update of invalid firmware; a
  // replacement gets its own wording.
  if (Result == 6 && Replace) {
    return "  Replaced successfully.\r\n";
  }
  for (const RESULT_TEXT& t : _aUpdateText) {
    if (t.Result == Result) {
      return t.sText;
    }
  }
  // Callers must expect null: a result outside the table is returned but not logged.
  return NULL;
}

int APP_UpdateProbeFirmware(GUI_OWNER* pOwner, const EMU_INFO* pInfo, uint32_t Index, uint32_t Count, int Replace) {
  char acConn[64];
  if (pInfo->Connection == EMU_CONN_IP) {
    char acIP[32];
    UTIL_FormatIPv4(pInfo->IPAddr, acIP, sizeof(acIP));
    PRINTF_Snprintf(acConn, sizeof(acConn), "TCP/IP (%s)", acIP);
  } else {
    PRINTF_Snprintf(acConn, sizeof(acConn), "USB (SN: %u)", pInfo->SerialNo);
  }
  char acNum[32] = "";
  if (Count > 0) {
    // Index counts from 0: Index 0 and Count 3 give " 1 of 3". The leading space belongs to the
    // number, so the line also reads well when acNum is empty.
    PRINTF_Snprintf(acNum, sizeof(acNum), " %u of %u", Index + 1, Count);
  }
  char acLine[256];
  PRINTF_Snprintf(acLine, sizeof(acLine),
                  Replace ? "Replacing firmware of probe/ programmer%s via %s...\r\n"
                          : "Updating firmware of probe/ programmer%s via %s...\r\n",
                  acNum, acConn);
  GUI_Log(pOwner, acLine);
  // Sent for each probe before it is selected and opened. The 4 must match the length of
  // _asUpdateCmds.
  CFG_SendCommands(_asUpdateCmds, 4, 0);
  int r;
  if (pInfo->Connection == EMU_CONN_IP) {
    char acIP[32];
    UTIL_FormatIPv4(pInfo->IPAddr, acIP, sizeof(acIP));
    r = VEZOREVI_SelectIP(acIP, 0) != 0 ? -1 : 0;
  } else {
    r = EMUCFG_SelectUSBProbe(pOwner, pInfo->SerialNo);
  }
  if (r == 0) {
    const char* sErr = CFG_OpenProbe();
    if (sErr != NULL) {
      PRINTF_Snprintf(acLine, sizeof(acLine), "  Error, %s.\r\n", sErr);
      GUI_Log(pOwner, acLine);
      // The error is already logged, so this skips the result text. A return of 0 therefore does
      // not prove that an update took place.
      return 0;
    }
    char acInfo[256];
    acInfo[0] = '\0';
    r = VEZOREVI_UpdateReplaceFirmware(Replace ? 1u : 0u, acInfo);
    VEZOREVI_Close();
  } else {
    // Every selection error becomes -1, which the table logs as "Error."
    r = -1;
  }
  const char* sText = APP_GetUpdateResultText(r, Replace);
  if (sText != NULL) {
    GUI_Log(pOwner, sText);
  }
  return r;
}

void APP_JobUpdateFW(CFG_JOB* pJob) {
  const EMU_INFO* paInfo = (const EMU_INFO*)pJob->pData;
  uint32_t n = paInfo != NULL ? pJob->Value : 0;
  for (uint32_t i = 0; i < n; i++) {
    APP_UpdateProbeFirmware(APP_GetJobOwner(pJob), &paInfo[i], i, n, pJob->Flag);
  }
  APP_SetJobResult(pJob, paInfo != NULL ? 0 : APP_ERR_GENERAL);
}
