/*
 * The handlers of the stand-alone programmer's jobs every program shares:
 * its configuration and data files saved or downloaded (built by the
 * program), the serial-number files sent to it, and one action of its file
 * manager.
 */
#include <stdio.h>
#include <string.h>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "APP_JOBS.h"
#include "APP_PROGRAM.h"
#include "APP_VORDER.h"
#include "APP_VORDER_BUILD.h"
#include "CRC.h"
#include "SNFILE.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

#define SN_PATH_SIZE 256

/* A whole file with a 0 behind its last byte unless it ends in one
 * (heap, freed by the caller); null when it cannot be read. */
uint8_t* _LoadText(const char* sPath, uint32_t* pSize) {
  uint32_t n = 0;
  void* pFile = APP_LoadFile(sPath, nullptr, 0, &n);
  if (pFile == nullptr) {
    return nullptr;
  }
  const uint8_t* p = (const uint8_t*)pFile;
  bool AddZero = n == 0 || p[n - 1] != 0;
  uint8_t* pText = (uint8_t*)SYS_MEM_Alloc(n + 1, "APP: S/N file data");
  if (pText != nullptr) {
    memcpy(pText, p, n);
    pText[n] = 0;
    *pSize = AddZero ? n + 1 : n;
  }
  SYS_MEM_Free(pFile);
  return pText;
}

void _SetFile(APP_DOWNLOAD_FILE* pFile, const char* sName, const uint8_t* pData, uint32_t Size) {
  memset(pFile, 0, sizeof(*pFile));
  UTIL_CopyString(pFile->acName, sName, sizeof(pFile->acName));
  pFile->pData = pData;
  pFile->NumBytes = (int32_t)Size;
  pFile->Crc32 = CRC_Calc32(pData, Size, 0);
  pFile->Crc32C = CRC_Calc32C(pData, Size, 0);
}

/* Steps 2 to 5 of the serial-number download. */
void _SendSNFiles(void) {
  char acSerial[SN_PATH_SIZE], acList[SN_PATH_SIZE];
  if (APP_PROG_GetSNFileName(APP_SN_FILE_SERIAL, acSerial, sizeof(acSerial)) != 0) {
    APP_ShowErrorBox("Failed to get S/N file name.");
    return;
  }
  uint32_t SerialSize = 0, ListSize = 0;
  uint8_t* pSerial = _LoadText(acSerial, &SerialSize);
  if (pSerial == nullptr) {
    /* no serial file yet: it starts at the project's current number */
    APP_SN_FIELDS Prod;
    APP_PROG_GetSNFields(&Prod);
    char acNum[16];
    snprintf(acNum, sizeof(acNum), "%u", (unsigned)Prod.SNValue);
    SerialSize = (uint32_t)strlen(acNum) + 1;
    pSerial = (uint8_t*)SYS_MEM_Alloc(SerialSize, "APP: S/N file data");
    if (pSerial == nullptr) {
      return;
    }
    memcpy(pSerial, acNum, SerialSize);
    APP_SaveFile(acSerial, acNum, SerialSize - 1);
  }
  uint8_t* pList = nullptr;
  if (APP_PROG_GetSNFileName(APP_SN_FILE_LIST, acList, sizeof(acList)) != 0) {
    APP_ShowErrorBox("Failed to get S/N list file name.");
    SYS_MEM_Free(pSerial);
    return;
  }
  pList = (uint8_t*)APP_LoadFile(acList, nullptr, 0, &ListSize);  /* sent as it is */
  APP_DOWNLOAD_FILE aFile[2];
  _SetFile(&aFile[0], "Serial.txt", pSerial, SerialSize);
  int NumFiles = 1;
  if (pList != nullptr) {
    _SetFile(&aFile[1], "SNList.txt", pList, ListSize);
    NumFiles = 2;
  }
  if (APP_DownloadToVorderModules(aFile, NumFiles) != 0) {
    APP_ShowErrorBox("Failed to download files to probe / programmer.");
  } else {
    APP_ShowMsgBox("Successfully downloaded files to Vorder.", "OK", nullptr, 0, APP_BOX_INFO, -1);
  }
  SYS_MEM_Free(pList);
  SYS_MEM_Free(pSerial);
}

}  // namespace

void APP_OnSaveVorderConfigFile(WORKER_JOB* pJob) {
  (void)pJob;
  APP_SaveVorderConfigFile(nullptr);
}

void APP_OnSaveVorderDataFile(WORKER_JOB* pJob) {
  (void)pJob;
  APP_SaveVorderDataFile(nullptr);
}

void APP_OnDownloadVorderFiles(WORKER_JOB* pJob) {
  (void)pJob;
  APP_DownloadVorderConfigFiles();
}

void APP_OnDownloadVorderSNData(WORKER_JOB* pJob) {
  (void)pJob;
  APP_PROG_DisconnectTarget();
  APP_BeginOperation("Downloading serial number file to emulator...");
  _SendSNFiles();
  APP_EndOperation();
  APP_PROG_CloseProbe();
}

void APP_OnVorderFileAction(WORKER_JOB* pJob) {
  if (pJob->pOwner != nullptr) {
    APP_RunVorderFileAction((APP_VORDER_FILE_REQ*)pJob->pOwner);
  }
}
