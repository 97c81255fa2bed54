/*
 * The JTAG scan-chain jobs of the project settings dialog: comparing the
 * chain the probe finds with the dialog's copy of the project (12) and
 * reading the chain into that copy (13). Both connect just for the scan,
 * show their result through the dialog and always close the probe before
 * they complete.
 */
#include "APP_DLGJOBS.h"

#include <cstring>

#include "APP_CONNECT.h"
#include "APP_DLGJOBS_Internal.h"
#include "APP_PARVI.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "UTIL.h"

namespace {

const char* _Connect(const PROJ_DATA& p) {
  return APP_ConnectForScanChain(p.Jtag.TargetIF, (int)p.Cpu.DeviceIndex, p.Jtag.Speed0);
}

void _ShowBox(WORKER_JOB* pJob, const char* sTitle, const char* sText, int Kind) {
  PROJDLG_ShowCustMsgBox(static_cast<ProjSettingsDialog*>(pJob->pOwner), sTitle, sText, "O.K.", nullptr, 0, Kind, 0);
}

/* Devices in the chain as the probe reports them (negative counts as none). */
int _NumFound(void) {
  int32_t n = 0, ScanLen = 0;
  VEZOREVI_GetConfigData(&n, &ScanLen);
  return n > 0 ? n : 0;
}

}  // namespace

/* Job 12: the chain found against the project's device list. */
void APP_OnVerifyJTAGScanChain(WORKER_JOB* pJob) {
  APP__RunProjDlgJob(pJob, [pJob](PROJDLG_INFO* pInfo) {
    const PROJ_JTAG& Jtag = pInfo->Project.Jtag;
    char acTitle[256], acText[256];
    PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s - Error", APP_GetAppTitle());
    int Kind = APP_BOX_ERROR;
    const char* sError = _Connect(pInfo->Project);
    if (sError != nullptr) {
      UTIL_CopyString(acText, sError, sizeof(acText));
    } else {
      ZELVO_ID_DATA Id;
      std::memset(&Id, 0, sizeof(Id));
      VEZOREVI_GetIdData(&Id);
      int Found = Id.NumDevices > 0 ? Id.NumDevices : 0;
      if ((uint32_t)Found != Jtag.Chain.NumDevices) {
        PRINTF_Snprintf(acText, sizeof(acText),
                        "Number of devices does not match configuration. (Expected = %d, Found = %d)",
                        (int)Jtag.Chain.NumDevices, Found);
      } else {
        acText[0] = 0;
        for (int i = 0; i < Found && i < PROJ_MAX_JTAG_DEVICES; ++i) {
          uint32_t IdFound = VEZOREVI_JTAG_GetDeviceId((uint32_t)i);
          if (IdFound != Jtag.Chain.aDevices[i].ID) {
            PRINTF_Snprintf(acText, sizeof(acText),
                            "Id of device %d does not match configuration. (Expected = 0x%08X, Found = 0x%08X)", i,
                            Jtag.Chain.aDevices[i].ID, IdFound);
            break;
          }
        }
        if (acText[0] == 0) {
          PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s - JTAG scan chain verification", APP_GetAppTitle());
          UTIL_CopyString(acText, "Configuration verified successfully", sizeof(acText));
          Kind = APP_BOX_INFO;
        }
      }
    }
    _ShowBox(pJob, acTitle, acText, Kind);
    APP_CloseProbe();
  });
}

/* Job 13: the chain found into the dialog's copy of the project. */
void APP_OnDetectJTAGScanChain(WORKER_JOB* pJob) {
  APP__RunProjDlgJob(pJob, [pJob](PROJDLG_INFO* pInfo) {
    PROJ_JTAG& Jtag = pInfo->Project.Jtag;
    char acTitle[256], acText[256];
    PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s - Error", APP_GetAppTitle());
    acText[0] = 0;
    const char* sError = _Connect(pInfo->Project);
    if (sError != nullptr) {
      UTIL_CopyString(acText, sError, sizeof(acText));
    } else {
      Jtag.Chain.TAP_Number = 0;
      Jtag.Chain.IRLen = 0;
      Jtag.Chain.NumDevices = 0;
      ZELVO_ID_DATA Id;
      std::memset(&Id, 0, sizeof(Id));
      VEZOREVI_GetIdData(&Id);
      int Found = _NumFound();
      int n = Found;
      if (Found > APP_MAX_SCAN_CHAIN_DEVICES) {
        PRINTF_Snprintf(acText, sizeof(acText), "Too many devices in JTAG chain. Max. supported: %d, found: %d",
                        APP_MAX_SCAN_CHAIN_DEVICES, Found);
        n = APP_MAX_SCAN_CHAIN_DEVICES;
      }
      std::memset(Jtag.Chain.aDevices, 0, sizeof(Jtag.Chain.aDevices));
      for (int i = 0; i < n; ++i) {
        ZELVO_JTAG_DEVICE_INFO Info;
        std::memset(&Info, 0, sizeof(Info));
        VEZOREVI_JTAG_GetDeviceInfo((uint32_t)i, &Info);
        PROJ_JTAG_DEVICE& d = Jtag.Chain.aDevices[i];
        UTIL_CopyString(d.Name, Info.sName != nullptr ? Info.sName : "", sizeof(d.Name));
        d.ID = VEZOREVI_JTAG_GetDeviceId((uint32_t)i);
        d.IRLen = Info.IRLen;
      }
      Jtag.Chain.NumDevices = (uint32_t)n;
    }
    if (acText[0] != 0) {
      _ShowBox(pJob, acTitle, acText, APP_BOX_ERROR);
    }
    APP_CloseProbe();
  });
}
