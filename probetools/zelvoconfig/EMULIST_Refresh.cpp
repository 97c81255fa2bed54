/* EMULIST_Refresh: a worker list rebuilt from the probe library. Every
 * listed probe is read: a USB probe is selected, opened, its configuration
 * memory, firmware string and identity read and closed again; a TCP/IP
 * probe comes mostly from its connect-info record and is opened once for
 * its VCOM and USB-driver state. Texts of the connect-info records are
 * read within their fields. */
#include <string.h>

#include "APP_CFG.h"
#include "EMUCFG.h"
#include "EMULIST.h"
#include "FWINFO.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "UTIL_NET.h"
#include "ZELVOCONFIG_Internal.h"

namespace {

const uint32_t kFirstAsk = 50;  /* connect-info records asked for first */
const char* const _asListCmds[] = {"DisableAutoUpdateFW", "SuppressControlPanel", "SuppressBGThread",
                                   "SuppressEmuUSBDialog"};
const char kGenericName[] = "Zelvo";        /* the name some models are listed under */
const char kMakerPrefix[] = "Kovren ";      /* skipped in front of a library's product name */
const char kNetworkModel[] = "Zelvo PRO";   /* the network model, in its own spelling */

/* The first 256 bytes of the open probe's configuration memory (0xFF where
 * they cannot be read); the read's result. */
int _ReadConfigBlock(uint8_t* pBuf) {
  memset(pBuf, 0xFF, 256);
  return VEZOREVI_ReadEmuConfigMem(pBuf, 0, 256);
}

/* The fields read from configuration bytes 0 to 255 of a USB probe. */
void _TakeConfigBlock(EMU_INFO* pInfo, const uint8_t* pCfg) {
  if (pCfg[EMUCFG_OFF_NICKNAME] != 0xFF) {
    CFG_CopyField(pInfo->acNickname, sizeof(pInfo->acNickname), (const char*)&pCfg[EMUCFG_OFF_NICKNAME], 32);
  }
  pInfo->SettingWord8 = UTIL_LoadU32LE(&pCfg[EMUCFG_OFF_SETTING_WORD]);
  pInfo->SettingByte1 = pCfg[EMUCFG_OFF_SETTING1] > 2 ? 0 : pCfg[EMUCFG_OFF_SETTING1];
  pInfo->USBAddr = pCfg[EMUCFG_OFF_USB_ADDR] > 3 ? 0 : pCfg[EMUCFG_OFF_USB_ADDR];
}

}  // namespace

int EMULIST_FillFromUSB(const ZELVO_EMU_CONNECT_INFO* pCI, EMU_INFO* pInfo) {
  char acName[EMU_INFO_TEXT_SIZE];
  CFG_CopyField(acName, sizeof(acName), pCI->acProduct, sizeof(pCI->acProduct));
  if (strstr(acName, "CMSIS-DAP") != NULL) {  /* listed as it is, never opened */
    pInfo->SettingByte1 = 1;
    pInfo->Connection = EMU_CONN_USB;
    pInfo->ProbeFW.Flags &= (uint8_t)~FW_DATE_FILLED;
    pInfo->HostFW.Flags &= (uint8_t)~FW_DATE_FILLED;
    pInfo->SerialNo = pCI->SerialNumber;
    UTIL_CopyString(pInfo->acProduct, acName, sizeof(pInfo->acProduct));
    UTIL_CopyString(pInfo->acDisplayName, acName, sizeof(pInfo->acDisplayName));
    return EMULIST_FILL_OK;
  }
  CFG_SendCommands(_asListCmds, 4, 0);
  if (pCI->USBAddr != 0 || pCI->SerialNumber == 123456) {
    if (VEZOREVI_SelectUSB(pCI->USBAddr) < 0) {
      return EMULIST_FILL_NO_SELECT;
    }
  } else if (VEZOREVI_EMU_SelectByUSBSN(pCI->SerialNumber) < 0) {
    return EMULIST_FILL_NO_SELECT;
  }
  if (CFG_OpenProbe() != NULL) {
    return EMULIST_FILL_NO_OPEN;
  }
  /* An error state left by an earlier probe must not count against this one. */
  VEZOREVI_ClrError();
  pInfo->ReactionTime = ~0ull;
  pInfo->Connection = EMU_CONN_USB;
  pInfo->IsNetworkCapable = 0;
  pInfo->HasWiFi = VEZOREVI_EMU_HasCapEx(EMUCFG_CAP_WIFI) != 0 ? 1 : 0;
  pInfo->SerialNo = (uint32_t)VEZOREVI_GetSN();
  uint8_t abCfg[256];
  _ReadConfigBlock(abCfg);
  EMUCFG_ReadVCOM(pInfo, abCfg);
  char acFW[256];
  acFW[0] = '\0';
  VEZOREVI_GetFirmwareString(acFW, sizeof(acFW));
  acFW[sizeof(acFW) - 1] = '\0';
  FWINFO_Set(acFW, pInfo);
  if ((pInfo->ProbeFW.Flags & FW_DATE_BOOTLOADER) == 0) {
    pInfo->HWVersion = VEZOREVI_GetHardwareVersion();
    _TakeConfigBlock(pInfo, abCfg);
    EMUCFG_ReadUSBDriver(pInfo, abCfg);
  }
  const char* sName = acName;
  if (UTIL_CompareNoCase(acName, kGenericName) == 0) {
    pInfo->acProduct[0] = '\0';
    VEZOREVI_EMU_GetProductName(pInfo->acProduct, sizeof(pInfo->acProduct));
    pInfo->acProduct[sizeof(pInfo->acProduct) - 1] = '\0';
    sName = pInfo->acProduct;
    if (UTIL_CompareNoCaseN(sName, kMakerPrefix, sizeof(kMakerPrefix) - 1) == 0) {
      sName += sizeof(kMakerPrefix) - 1;
    }
  }
  APP_FormatProductName(pInfo->acDisplayName, sizeof(pInfo->acDisplayName), sName, pInfo->HWVersion);
  int r = VEZOREVI_HasError() != 0 ? EMULIST_FILL_LIB_ERROR : EMULIST_FILL_OK;
  VEZOREVI_Close();
  EMUCFG_CheckProgrammer(pInfo);
  return r;
}

int EMULIST_FillFromIP(const ZELVO_EMU_CONNECT_INFO* pCI, EMU_INFO* pInfo) {
  pInfo->ReactionTime = pCI->Time_us;
  pInfo->Connection = EMU_CONN_IP;
  pInfo->IsNetworkCapable = 1;
  pInfo->HWVersion = pCI->HWVersion;
  pInfo->SerialNo = pCI->SerialNumber;
  pInfo->USBAddr = pCI->USBAddr;
  pInfo->IPAddr = pCI->aIPAddr[0];
  memcpy(pInfo->abMAC, pCI->abMACAddr, 6);
  CFG_CopyField(pInfo->acProduct, sizeof(pInfo->acProduct), pCI->acProduct, sizeof(pCI->acProduct));
  if (UTIL_CompareNoCase(pInfo->acProduct, kNetworkModel) == 0) {
    UTIL_CopyString(pInfo->acProduct, kNetworkModel, sizeof(pInfo->acProduct));
  }
  APP_FormatProductName(pInfo->acDisplayName, sizeof(pInfo->acDisplayName), pInfo->acProduct, pInfo->HWVersion);
  CFG_CopyField(pInfo->acNickname, sizeof(pInfo->acNickname), pCI->acNickName, sizeof(pCI->acNickName));
  char acFW[sizeof(pCI->acFWString) + 1];
  CFG_CopyField(acFW, sizeof(acFW), pCI->acFWString, sizeof(pCI->acFWString));
  FWINFO_Set(acFW, pInfo);
  pInfo->DHCP = pCI->IsDHCPAssignedIPIsValid != 0 ? (int32_t)pCI->IsDHCPAssignedIP : -1;
  pInfo->NumConnections = pCI->NumIPConnectionsIsValid != 0 ? (int32_t)pCI->NumIPConnections : -1;
  EMUCFG_CheckProgrammer(pInfo);
  CFG_SendCommands(_asListCmds, 4, 0);
  char acIP[32];
  UTIL_FormatIPv4(pInfo->IPAddr, acIP, sizeof(acIP));
  if (VEZOREVI_SelectIP(acIP, 0) != 0 || CFG_OpenProbe() != NULL) {
    pInfo->USBDrvSwitchable = 0;
    pInfo->HasVCOM = 0;
    return 0;
  }
  uint8_t abCfg[256];
  if (_ReadConfigBlock(abCfg) == 0) {
    EMUCFG_ReadVCOM(pInfo, abCfg);
    EMUCFG_ReadUSBDriver(pInfo, abCfg);
  }
  VEZOREVI_Close();
  return 0;
}

int EMULIST_Refresh(EMU_LIST* pList, GUI_OWNER* pOwner) {
  const char* sIF = EMULIST_GetInterfaceName(pList->Interface);
  char ac[128];
  pList->Count = 0;
  PRINTF_Snprintf(ac, sizeof(ac), "Requesting list of probes/ programmers connected via %s...", sIF);
  GUI_SetStatusText(pOwner, ac);
  ZELVO_EMU_CONNECT_INFO aFirst[kFirstAsk];
  ZELVO_EMU_CONNECT_INFO* paCI = aFirst;
  uint32_t Mask = pList->Interface == EMULIST_IF_USB ? 1u : 2u;
  int n = VEZOREVI_EMU_GetList(Mask, aFirst, kFirstAsk);
  if (n > (int)kFirstAsk) {  /* more than asked for: ask again with room for all */
    uint64_t Bytes = (uint64_t)n * sizeof(ZELVO_EMU_CONNECT_INFO);
    paCI = Bytes <= 0xFFFFFFFFu ? (ZELVO_EMU_CONNECT_INFO*)SYS_MEM_Alloc((uint32_t)Bytes, "EMULIST: Connect info") : NULL;
    uint32_t Room = (uint32_t)n;
    n = paCI != NULL ? VEZOREVI_EMU_GetList(Mask, paCI, Room) : -1;
    if (n > (int)Room) {
      n = (int)Room;  /* a probe plugged in between the two asks waits for the next refresh */
    }
  }
  if (n >= 0) {
    PRINTF_Snprintf(ac, sizeof(ac), "%d probe%s/ programmer%s found via %s", n, n == 1 ? "" : "s", n == 1 ? "" : "s", sIF);
    GUI_SetStatusText(pOwner, ac);
  }
  uint32_t Limit = EMULIST_GetLimit(pList->Interface);
  for (int i = 0; i < n; i++) {
    EMU_INFO Info;
    memset(&Info, 0, sizeof(Info));
    int r = pList->Interface == EMULIST_IF_USB ? EMULIST_FillFromUSB(&paCI[i], &Info) : EMULIST_FillFromIP(&paCI[i], &Info);
    if (r == 0 && EMULIST_Add(pList, &Info, Limit, NULL, pOwner) < 0) {
      break;
    }
  }
  if (paCI != aFirst) {
    SYS_MEM_Free(paCI);
  }
  return (int)pList->Count;
}
