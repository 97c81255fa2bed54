/*
 * Parvi's stand-alone programmer's files of the open project: the input
 * records of both files made of copies of the project's sections, and the
 * banks' algorithms loaded for the data file. Worker thread only.
 */
#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PROJECT.h"
#include "CRC.h"
#include "FLASH_ENGINE.h"
#include "TARGET.h"
#include "APP_VORDER_BUILD.h"
#include "MCUDB.h"
#include "PROJ.h"
#include "SYS_MEM.h"
#include "VORDER_PARVI.h"

// Turns the open project into the input records of the two file writers, VORDER_CFG_Write and
// VORDER_DAT_Write, which fill the caller's buffer. The records mostly hold pointers, so the
// project copies and loaded algorithms behind them are released only once the writer has returned.
// The configuration path patches and passes one private copy of the whole project. The data path
// first checks the image against the sectors, then loads an algorithm for each enabled bank,
// writes, and unloads on success and failure alike.
int APP_WriteVorderConfig(DYNBUFFER* pBuf) {
  PROJ_DATA* pData = static_cast<PROJ_DATA*>(SYS_MEM_Alloc(sizeof(PROJ_DATA), "APP: Tmp. settings copy"));
  if (pData == nullptr) {
    return -1;
  }
  PROJ_GetProject(pData);
  VORDER_CFG_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.pJtag = &pData->Jtag;
  // Changes the private copy only; the project itself keeps its stored interface.
  pData->Jtag.TargetIF = PROJ_GetTargetIF();
  Info.pDevice = &pData->DeviceInfoArea.Device;
  int Dll = MCUDB_GetDLLIndex((int)pData->Cpu.DeviceIndex);
  // A negative result means no index was found, and the value stored in the project then stays.
  pData->Cpu.DllDeviceIndex = Dll >= 0 ? (uint32_t)Dll : pData->Cpu.DllDeviceIndex;
  Info.pCpu = &pData->Cpu;
  Info.CoreFamily = (uint32_t)PROJ_GetCoreFamily();
  Info.pFlash = &pData->Flash;
  for (uint32_t i = 0; i < pData->Flash.NumBanks && i < PROJ_MAX_BANKS; ++i) {
    PROJ_GetBankRange((int)i, &Info.aBankFirst[i], &Info.aBankLast[i]);
  }
  Info.pProduction = &pData->Production;
  Info.pPerformance = &pData->Performance;
  Info.pfError = APP_ErrorOutCtx;
  Info.sVersion = APP_GetProductVersion();
  // Starts as an empty string, so sProjectFile is still terminated if no name gets written.
  char acProject[512] = "";
  PROJ_GetFileName(acProject, sizeof(acProject));
  Info.sProjectFile = acProject;
  int r = VORDER_CFG_Write(pBuf, &Info);
  SYS_MEM_Free(pData);
  return r;
}

namespace {

/* The page size of a bank's loader description (loaders of kinds 8 and 12), 0 without one. */
uint32_t _LoaderPageSize(const PROJ_FLASH_BANK& B, int Bank) {
  // Only internal banks are looked up in the device database.
  if (B.IsInternal == 0) {
    return 0;
  }
  MCUDB_LOADER_INFO Loader;
  MCUDB_CMSIS_INFO Cmsis;
  // Both records are zeroed because Cmsis is freed below even when the lookup fails.
  std::memset(&Loader, 0, sizeof(Loader));
  std::memset(&Cmsis, 0, sizeof(Cmsis));
  uint32_t PageSize = 0;
  // A bank without a loader name of its own uses the one called "Default".
  const char* sLoader = B.LoaderName[0] != 0 ? B.LoaderName : "Default";
  if (MCUDB_GetLoaderInfo((int)B.DeviceIndex, (uint32_t)Bank, sLoader, &Loader, &Cmsis, nullptr, nullptr) == 0 &&
      (Loader.AlgoType == 8 || Loader.AlgoType == 12)) {
    PageSize = Cmsis.PageSize;
  }
  MCUDB_FreeCMSISInfo(&Cmsis);
  return PageSize;
}

}  // namespace

int APP_WriteVorderDataImage(DYNBUFFER* pBuf, MEMAREA* pImage) {
  if (pImage == nullptr) {
    APP_ShowErrorBox("No data file open. Please ensure that you have opened a data file.");
    return -1;
  }
  if (APP_CheckDataFitsSectors(pImage) < 0) {
    return -1;
  }
  VORDER_DAT_INFO* pInfo = static_cast<VORDER_DAT_INFO*>(SYS_MEM_Alloc(sizeof(VORDER_DAT_INFO), "DAT File info"));
  std::unique_ptr<PROJ_FLASH> pFlash(new (std::nothrow) PROJ_FLASH);
  std::unique_ptr<FLASH_ALGO[]> paAlgo(new (std::nothrow) FLASH_ALGO[PROJ_MAX_BANKS]);
  if (pInfo == nullptr || !pFlash || !paAlgo) {
    SYS_MEM_Free(pInfo);
    APP_ShowErrorBox("Insufficient memory!");
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  // The unload loop at the end also visits entries that were never loaded (disabled banks, or
  // those after a failed load), so they must hold zeros, not heap garbage.
  std::memset(paAlgo.get(), 0, sizeof(FLASH_ALGO) * PROJ_MAX_BANKS);
  PROJ_GetFlashSettings(pFlash.get());
  PROJ_PRODUCTION Production;
  PROJ_GetProductionSettings(&Production);
  PROJ_PERFORMANCE Performance;
  PROJ_GetPerformanceSettings(&Performance);
  /* the sector layout a loader reports at run time is asked for only while
   * a target is connected: building the file must not run code on a target
   * that may not be there */
  int DetermineInfo = TARGET_IsConnected() != 0 ? 1 : 0;
  int r = 0;
  uint32_t n = pFlash->NumBanks < PROJ_MAX_BANKS ? pFlash->NumBanks : PROJ_MAX_BANKS;
  for (uint32_t i = 0; i < n && r == 0; ++i) {
    VORDER_DAT_BANK& B = pInfo->aBank[i];
    PROJ_GetBankRange((int)i, &B.First, &B.Last);
    B.Disabled = pFlash->aBanks[i].Disabled;
    // A disabled bank keeps its range and flag, but its pAlgo stays null and its page size 0.
    if (B.Disabled != 0) {
      continue;
    }
    // Last is inclusive, hence the + 1: 0x08000000 to 0x0800FFFF gives 0x10000 bytes.
    if (FLASH_LoadAlgo(&paAlgo[i], (int)i, B.Last - B.First + 1, DetermineInfo) < 0) {
      r = -1;
      break;
    }
    B.pAlgo = &paAlgo[i];
    B.MinAlignPageSize = _LoaderPageSize(pFlash->aBanks[i], (int)i);
  }
  if (r == 0) {
    // Disabled banks are counted too, so index i means the same bank here as in the project.
    pInfo->NumBanks = n;
    pInfo->DisableSkipBlankDataOnProgram = Performance.DisableSkipBlankDataOnProgram;
    std::unique_ptr<PROJ_CPU> pCpu(new (std::nothrow) PROJ_CPU);
    if (pCpu) {
      PROJ_GetCpuSettings(pCpu.get());
      pInfo->DeviceIndex = pCpu->DeviceIndex;
    }
    pInfo->ProgramSN = Production.ProgramSN;
    pInfo->SNAddr = Production.SNAddr;
    pInfo->SNLen = Production.SNLen;
    pInfo->pfContinue = TARGET_CheckContinue;
    pInfo->pfInfo = APP_LogOutCtx;
    pInfo->pfError = APP_ErrorOutCtx;
    pInfo->pBuf = pBuf;
    pInfo->sVersion = APP_GetProductVersion();
    pInfo->pImage = pImage;
    r = VORDER_DAT_Write(pInfo);
  }
  // Must follow the write, since each pAlgo in pInfo points into this array.
  for (uint32_t i = 0; i < n; ++i) {
    FLASH_UnloadAlgo(&paAlgo[i]);
  }
  SYS_MEM_Free(pInfo);
  return r < 0 ? -1 : 0;
}
