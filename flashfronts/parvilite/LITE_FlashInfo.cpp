/*
 * LITE_FlashInfo: the flash banks of the chosen device (job 4) as the
 * probe library's device record and its entry 70 describe them: each
 * bank's name and base, whether it is enabled by default, and its loaders.
 */
#include "LITE.h"

#include <string.h>

#include "SYS_MEM.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

const uint32_t _ENTRY_MRU_LIST = 4;    /* recent device names */
const uint32_t _ENTRY_BANK_INFO = 70;  /* properties of one bank */

/* Entry 70 says whether the bank is enabled by default; a bank it does not
 * describe stays enabled. */
uint8_t _IsEnabledByDefault(ZELVO_ENTRY_BANK_INFO* pfBankInfo, int Index, uint32_t BaseAddr) {
  ZELVO_BANK_INFO Info;

  if (pfBankInfo == NULL) {
    return 1;
  }
  memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  if (pfBankInfo(Index, BaseAddr, &Info) < 0) {
    return 1;
  }
  return (Info.Flags & (ZELVO_BANK_FLAG_ENABLED | ZELVO_BANK_FLAG_ENABLED_ALT)) != 0 ? 1 : 0;
}

}  // namespace

void LITE_GetFlashInfoJob(LITE_JOB* pJob) {
  LITE_FLASH_INFO*       pOut = &pJob->FlashInfo;
  ZELVO_DEVICE_INFO*     pInfo;
  ZELVO_ENTRY_BANK_INFO* pfBankInfo;
  const char*            sLoader;
  int                    Index;
  uint32_t               b;

  memset(pOut, 0, sizeof(*pOut));
  pJob->Result = LITE_ERR_GENERAL;
  pInfo = (ZELVO_DEVICE_INFO*)SYS_MEM_Alloc(sizeof(ZELVO_DEVICE_INFO), "_cbJobGetFlashInfo: pDevInfo");
  if (pInfo == NULL) {
    return;
  }
  memset(pInfo, 0, sizeof(*pInfo));
  pInfo->SizeOfStruct = sizeof(*pInfo);
  Index = VEZOREVI_DEVICE_GetIndex(pJob->acDevice);
  if (Index != -1 && ZELVO_DEVICE_GetInfo(Index, pInfo) >= 0) {
    pfBankInfo = (ZELVO_ENTRY_BANK_INFO*)ZELVO_GetpFunc(_ENTRY_BANK_INFO);
    for (b = 0; b < LITE_MAX_BANKS && pInfo->aBank[b].sName != NULL; b++) {
      LITE_BANK_INFO* pBank = &pOut->aBank[b];
      UTIL_CopyString(pBank->acName, pInfo->aBank[b].sName, sizeof(pBank->acName));
      pBank->BaseAddr = pInfo->aBank[b].BaseAddr;
      pBank->EnabledByDefault = _IsEnabledByDefault(pfBankInfo, Index, pBank->BaseAddr);
      while (pBank->NumLoaders < LITE_MAX_LOADERS &&
             (sLoader = ZELVO_DEVICE_GetLoaderName(Index, pBank->BaseAddr, pBank->NumLoaders)) != NULL) {
        pBank->aLoader[pBank->NumLoaders].sName = sLoader;
        pBank->aLoader[pBank->NumLoaders].Index = pBank->NumLoaders;
        pBank->NumLoaders++;
      }
    }
    pOut->NumBanks = b;
    pJob->Result = 0;
  }
  SYS_MEM_Free(pInfo);
}

int LITE_GetRecentDevice(char* sBuffer, uint32_t BufferSize) {
  ZELVO_ENTRY_MRU_GETLIST* pfList;

  if (sBuffer == NULL || BufferSize == 0) {
    return -1;
  }
  memset(sBuffer, 0, BufferSize);
  pfList = (ZELVO_ENTRY_MRU_GETLIST*)ZELVO_GetpFunc(_ENTRY_MRU_LIST);
  if (pfList == NULL || pfList(0, sBuffer, BufferSize) < 0) {
    sBuffer[0] = 0;
  }
  sBuffer[BufferSize - 1] = 0;  // the first name of the list, terminated in any case
  return sBuffer[0] != 0 ? 0 : -1;
}
