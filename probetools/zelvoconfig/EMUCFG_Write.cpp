/* EMUCFG_Write: job 3, the edited record merged back into the probe's
 * configuration memory. The whole memory is read (its size found by
 * single-byte reads at every 256th byte), only the bytes the record names
 * change, most of them only where the edited value differs from the one
 * read, and the memory is written back in one piece: bytes the configurator
 * does not know come back exactly as read, and a failure before the write
 * leaves the memory untouched. Fields beyond the end of a small memory are
 * not written. The buffer, which may hold the WiFi password, is zeroed
 * before it is freed. */
#include <string.h>

#include "APP_CFG.h"
#include "EMUCFG.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "ZELVOCONFIG_Internal.h"

namespace {

const char* const _asWriteCmds[] = {"SuppressControlPanel", "SuppressBGThread"};

/* The memory size: the first multiple of 256 at which a one-byte read
 * fails. A memory whose end lies between two multiples answers the read at
 * the lower one; the caller then falls back to that multiple. */
uint32_t _DiscoverSize(void) {
  uint32_t n = EMUCFG_BLOCK_SIZE;
  uint8_t b;
  while (n < EMUCFG_MAX_SIZE && VEZOREVI_ReadEmuConfigMem(&b, n, 1) == 0) {
    n += EMUCFG_BLOCK_SIZE;
  }
  return n;
}

/* Byte access that never writes past the memory read. */
struct CONFIG_BUF {
  uint8_t* p;
  uint32_t Size;   /* bytes read, and written back */
  uint32_t Alloc;  /* bytes of the block */
  bool Has(uint32_t Off, uint32_t n) const { return (uint64_t)Off + n <= Size; }
  void SetBit(uint32_t Off, uint8_t Mask, bool On) {
    if (Has(Off, 1)) {
      p[Off] = On ? (uint8_t)(p[Off] | Mask) : (uint8_t)(p[Off] & ~Mask);
    }
  }
};

/* The settings of a probe that is not in CMSIS-DAP mode; false when the
 * probe refused a secure-partition change (nothing is written then). */
bool _Merge(const EMU_INFO* r, CONFIG_BUF& m) {
  if (r->HasFixedVTref) {
    int32_t mV = r->FixedVTref;
    m.p[EMUCFG_OFF_FIXED_VTREF] = mV == 0 ? 0xFF : (uint8_t)(((mV > 3300 ? 3300 : mV) + 50) / 100);
  }
  if (r->SecureReadable && r->SecureOn != r->SecureOnRead) {
    char ac[64];
    PRINTF_Snprintf(ac, sizeof(ac), "SetEmuSecureArea 0x%X", r->SecureOn ? EMUCFG_SECURE_AREA_ON : 0u);
    if (VEZOREVI_ExecCommand(ac, NULL, 0) < 0) {
      return false;
    }
  }
  if (r->HasVCOM) {
    if (r->VCOMOn && !r->VCOMOnRead) {
      m.p[EMUCFG_OFF_VCOM] = 1;
    } else if (!r->VCOMOn && r->VCOMOnRead) {
      m.p[EMUCFG_OFF_VCOM] = 0;
    }
  }
  if (r->HasSWOSpeed) {
    UTIL_StoreU32LE(&m.p[EMUCFG_OFF_SWO_SPEED], r->MaxSWOSpeed);
  }
  uint32_t Len = UTIL_StrNLen(r->acNickname, 31);  /* bytes after the new NUL keep their content */
  memcpy(&m.p[EMUCFG_OFF_NICKNAME], r->acNickname, Len);
  m.p[EMUCFG_OFF_NICKNAME + Len] = 0;
  UTIL_StoreU32LE(&m.p[EMUCFG_OFF_SETTING_WORD], r->SettingWord8);
  m.p[EMUCFG_OFF_SETTING1] = (uint8_t)r->SettingByte1;
  m.p[EMUCFG_OFF_USB_ADDR] = (uint8_t)r->USBAddr;
  UTIL_StoreU32BE(&m.p[EMUCFG_OFF_IP_ADDR], r->DHCP > 0 ? 0xFFFFFFFFu : r->IPAddr);
  UTIL_StoreU32BE(&m.p[EMUCFG_OFF_SUBNET], r->SubnetMask);
  UTIL_StoreU32BE(&m.p[EMUCFG_OFF_GATEWAY], r->Gateway);
  if (r->HasWiFi && m.Has(EMUCFG_OFF_WIFI_SSID, 2 * EMU_INFO_TEXT_SIZE)) {
    memcpy(&m.p[EMUCFG_OFF_WIFI_SSID], r->acWiFiSSID, EMU_INFO_TEXT_SIZE);
    memcpy(&m.p[EMUCFG_OFF_WIFI_PASS], r->acWiFiPass, EMU_INFO_TEXT_SIZE);
  }
  if (r->USBDrvSwitchable && r->WinUSB != r->WinUSBRead) {
    m.SetBit(EMUCFG_OFF_BOOT_USB, 0x08, !r->WinUSB);  /* set: the maker's driver */
  }
  if (r->HasEcoMode && m.Has(EMUCFG_OFF_ECO, 1)) {
    m.p[EMUCFG_OFF_ECO] = (uint8_t)(r->EcoMode & 3u);
  } else if (r->HasEcoFixed && m.Has(EMUCFG_OFF_ECO, 1)) {
    m.p[EMUCFG_OFF_ECO] = 0;
  }
  if ((r->ProbeFW.Flags & FW_DATE_BOOTLOADER) == 0 && r->IsNetworkCapable) {
    if (r->HasFTP && r->FTPOn != r->FTPOnRead) {
      m.SetBit(EMUCFG_OFF_SERVERS, 0x01, r->FTPOn != 0);
    }
    if (r->HasWeb && r->WebOn != r->WebOnRead) {
      m.SetBit(EMUCFG_OFF_SERVERS, 0x02, r->WebOn != 0);
    }
    if (r->HasTelnet && r->TelnetOn != r->TelnetOnRead) {
      m.SetBit(EMUCFG_OFF_SERVERS, 0x04, r->TelnetOn != 0);
    }
  }
  return true;
}

/* Selected, opened and the first byte read: 0, else -1. */
int _OpenForWrite(CFG_JOB* pJob, const EMU_INFO* r) {
  if (r->Connection == EMU_CONN_IP) {
    if (VEZOREVI_EMU_SelectIPBySN(r->SerialNo) < 0) {
      return -1;
    }
  } else if (EMUCFG_SelectUSBProbe(APP_GetJobOwner(pJob), r->SerialNo) != 0) {
    return -1;
  }
  uint8_t b;
  if (CFG_OpenProbe() != NULL || VEZOREVI_ReadEmuConfigMem(&b, 0, 1) != 0) {
    return -1;
  }
  return 0;
}

/* The whole memory into a fresh buffer (0xFF where nothing was read); false
 * when no buffer can be had or the memory cannot be read. */
bool _ReadMemory(CONFIG_BUF* pBuf) {
  uint32_t n = _DiscoverSize();
  pBuf->p = (uint8_t*)SYS_MEM_Alloc(n, "EMUCFG: Config memory");
  pBuf->Alloc = n;
  if (pBuf->p == NULL) {
    return false;
  }
  memset(pBuf->p, 0xFF, n);
  if (VEZOREVI_ReadEmuConfigMem(pBuf->p, 0, n) != 0) {
    n -= EMUCFG_BLOCK_SIZE;  /* the last block is not whole: only what lies before it */
    if (n == 0 || VEZOREVI_ReadEmuConfigMem(pBuf->p, 0, n) != 0) {
      CFG_ZeroFree(pBuf->p, pBuf->Alloc);
      pBuf->p = NULL;
      return false;
    }
  }
  pBuf->Size = n;
  return true;
}

}  // namespace

void EMUCFG_Write(CFG_JOB* pJob) {
  const EMU_INFO* r = (const EMU_INFO*)pJob->pData;
  APP_SetJobResult(pJob, EMUCFG_ERR_GENERAL);
  if (r == NULL) {
    return;
  }
  bool IsCMSISDAP = EMUCFG_IsCMSISDAP(r) != 0;
  CFG_SendCommands(_asWriteCmds, 2, 1);
  if (_OpenForWrite(pJob, r) != 0) {
    CFG_CloseIfOpen();
    return;
  }
  CONFIG_BUF m;
  if (!_ReadMemory(&m)) {
    CFG_CloseIfOpen();
    return;
  }
  if (r->BootModes != 0) {
    uint8_t b = (uint8_t)(m.p[EMUCFG_OFF_BOOT_USB] | 0xC0);
    if (r->BootMode == EMU_BOOT_MODE_CMSIS_DAP2) {
      b &= 0x7F;
    } else if (r->BootMode == EMU_BOOT_MODE_CMSIS_DAP1) {
      b &= 0xBF;
    }
    m.p[EMUCFG_OFF_BOOT_USB] = b;
  }
  bool Ok = IsCMSISDAP || _Merge(r, m);
  if (Ok) {
    Ok = VEZOREVI_WriteEmuConfigMem(m.p, 0, m.Size) == 0;
  }
  CFG_ZeroFree(m.p, m.Alloc);
  CFG_CloseIfOpen();
  APP_SetJobResult(pJob, Ok ? 0 : EMUCFG_ERR_GENERAL);
}
