/*
 * Building the stand-alone programmer's configuration file from the open
 * project: the output buffers and the input record made of copies of the
 * project's sections. Worker thread only.
 */
#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_VORDER_BUILD.h"
#include "MCUDB.h"
#include "PROJ.h"
#include "SYS_MEM.h"
#include "VORDER.h"

int APP_InitVorderBuffer(DYNBUFFER* pBuf, int Kind) {
  if (pBuf == nullptr || (Kind != APP_VORDER_BUF_CONFIG && Kind != APP_VORDER_BUF_DATA)) {
    return -1;
  }
  uint32_t Max = Kind == APP_VORDER_BUF_CONFIG ? VORDER_CFG_MAX_SIZE : 0xFFFFFFFFu;
  return DYNBUFFER_Init(pBuf, nullptr, Max, VORDER_BLOCK_SIZE, 0);
}

int APP_WriteVorderConfig(DYNBUFFER* pBuf) {
  PROJ_DATA* pData = static_cast<PROJ_DATA*>(SYS_MEM_Alloc(sizeof(PROJ_DATA), "APP: Tmp. settings copy"));
  if (pData == nullptr) {
    return -1;
  }
  PROJ_GetProject(pData);
  VORDER_CFG_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.pJtag = &pData->Jtag;
  pData->Jtag.TargetIF = PROJ_GetTargetIF();
  Info.pDevice = &pData->DeviceInfoArea.Device;
  int Dll = MCUDB_GetDLLIndex((int)pData->Cpu.DeviceIndex);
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
  char acProject[512] = "";
  PROJ_GetFileName(acProject, sizeof(acProject));
  Info.sProjectFile = acProject;
  int r = VORDER_CFG_Write(pBuf, &Info);
  SYS_MEM_Free(pData);
  return r;
}
