/*
 * LITE_TargetJobs: the download (job 0) and the chip erase (job 1). Each
 * opens the probe library's connection, selects device, loaders and flash
 * banks, interface and speed, connects, resets, does its work and closes
 * again, reporting each step as an output line.
 */
#include "LITE.h"

#include <stdarg.h>
#include <string.h>

#include "PRINTF.h"
#include "ZELVO_API.h"

namespace {

/* The library's own error texts of OpenEx are not shown: the text it
 * returns says what failed. */
void _DropText(const char* sText) {
  (void)sText;
}

void _Command(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
void _Command(const char* sFormat, ...) {
  char    acCmd[LITE_MAX_DEVICE_NAME + 64];
  va_list Args;

  va_start(Args, sFormat);
  PRINTF_Vsnprintf(acCmd, (int32_t)sizeof(acCmd), sFormat, Args);
  va_end(Args);
  VEZOREVI_ExecCommand(acCmd, NULL, 0);
}

int _Download(const LITE_JOB* pJob) {
  return ZELVO_DownloadFile(pJob->acDataFile, pJob->ProgAddr);
}

int _EraseChip(const LITE_JOB* pJob) {
  (void)pJob;
  return ZELVO_EraseChip();
}

void _Run(LITE_JOB* pJob, const char* sAction, int (*pfAction)(const LITE_JOB*), const char* sFailed) {
  const char* sError;
  uint32_t    NumBanks = pJob->NumBanks > LITE_MAX_BANKS ? LITE_MAX_BANKS : pJob->NumBanks;
  uint32_t    i;

  pJob->Result = LITE_ERR_GENERAL;
  LITE_Info(pJob, "Connecting to Zelvo...");
  sError = VEZOREVI_OpenEx(NULL, _DropText);
  if (sError != NULL) {
    LITE_Error(pJob, "%s", sError);
  } else {
    _Command("device = %s", pJob->acDevice);
    for (i = 0; i < NumBanks; i++) {
      const LITE_BANK_ENTRY* pBank = &pJob->aBank[i];
      if (pBank->sLoader != NULL && pBank->sLoader[0] != 0) {
        _Command("DEVICE_SelectLoader BankAddr=0x%08X Loader=%s", (unsigned)pBank->BaseAddr, pBank->sLoader);
      }
      LITE_Info(pJob, "Bank selection: BankAddr=0x%08X %s", (unsigned)pBank->BaseAddr,
                pBank->Enabled ? "Enabled" : "Disabled");
    }
    for (i = 0; i < NumBanks; i++) {
      const LITE_BANK_ENTRY* pBank = &pJob->aBank[i];
      _Command("SetEnableFlashbank 0x%08X=%d", (unsigned)pBank->BaseAddr, pBank->Enabled ? 1 : 0);
      LITE_Info(pJob, "Loader selection: BankAddr=0x%08X Loader=%s", (unsigned)pBank->BaseAddr,
                pBank->sLoader != NULL ? pBank->sLoader : "");
    }
    VEZOREVI_TIF_Select(pJob->Interface);
    VEZOREVI_SetSpeed(pJob->SpeedKHz);
    LITE_Info(pJob, "Connecting to target...");
    if (VEZOREVI_Connect() < 0) {
      LITE_Error(pJob, "Could not connect to target.");
    } else {
      VEZOREVI_Reset();
      LITE_Info(pJob, "%s", sAction);
      if (pfAction(pJob) >= 0) {
        pJob->Result = 0;
      } else {
        LITE_Error(pJob, "%s", sFailed);
      }
    }
  }
  VEZOREVI_Close();
  LITE_Info(pJob, "Done.");
}

}  // namespace

void LITE_DownloadJob(LITE_JOB* pJob) {
  _Run(pJob, "Downloading...", _Download, "Could not download file.");
}

void LITE_EraseChipJob(LITE_JOB* pJob) {
  _Run(pJob, "Erasing...", _EraseChip, "Could not erase chip.");
}
