/* EMUCFG_Read: job 2, a probe's settings read into a copy of its record.
 * Capabilities say which settings the probe has; the VCOM and USB-driver
 * fields come from the last list refresh and are not read here. The WiFi
 * texts pass through stack buffers that are zeroed after use. */
#include <string.h>

#include "APP_CFG.h"
#include "EMUCFG.h"
#include "FWINFO.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "UTIL.h"
#include "ZELVOCONFIG_Internal.h"

namespace {

// Selects and opens the probe named by the job's record, then completes that record in place. The
// boot mode is read for every probe that opens, the remaining settings only when the product name
// does not mark a CMSIS-DAP probe. Each setting is gated by a capability, and bootloader firmware
// skips the settings block, WiFi and eco fields. Edited values and their as-read twins are set
// equal here, so that the write job can later tell what the user changed.
const char* const _asReadCmds[] = {"DisableAutoUpdateFW", "SuppressControlPanel", "SuppressBGThread"};

int _HasCap(uint32_t Cap) { return VEZOREVI_EMU_HasCapEx(Cap) != 0 ? 1 : 0; }

// The 0xFF fill makes bytes the library does not deliver look erased, since the read result is not
// checked.
void _ReadBlock(uint8_t* pBuf) {
  memset(pBuf, 0xFF, 256);
  VEZOREVI_ReadEmuConfigMem(pBuf, 0, 256);
}

/* A 32-byte WiFi text at Off: cut at the first byte above 0x7F (and to 31
 * characters); empty when it cannot be read. */
void _ReadWiFiText(uint32_t Off, char* sText) {
  uint8_t ab[EMU_INFO_TEXT_SIZE];
  // Clearing all 32 bytes supplies the terminating NUL and leaves no stale text behind it; the
  // write job stores the whole field.
  memset(sText, 0, EMU_INFO_TEXT_SIZE);
  if (VEZOREVI_ReadEmuConfigMem(ab, Off, sizeof(ab)) == 0) {
    for (uint32_t i = 0; i < EMU_INFO_TEXT_SIZE - 1 && ab[i] != 0 && ab[i] <= 0x7F; i++) {
      sText[i] = (char)ab[i];
    }
  }
  explicit_bzero(ab, sizeof(ab));
}

/* Bits 7-6 of byte 142: 11 (or 00) probe mode, 01 CMSIS-DAPv2, 10 CMSIS-DAPv1. */
int32_t _BootMode(uint8_t b) {
  // An erased byte, 0xFF, shifts down to 3 and so falls to probe mode.
  switch (b >> 6) {
    case 1:  return EMU_BOOT_MODE_CMSIS_DAP2;
    case 2:  return EMU_BOOT_MODE_CMSIS_DAP1;
    default: return EMU_BOOT_MODE_PROBE;
  }
}

/* Maximum SWO speed in kHz from the probe's speed information. */
uint32_t _MaxSWOSpeed(void) {
  uint32_t aInfo[7] = {28, 0, 0, 0, 0, 0, 0};  /* size, interface 0, base frequency, minimum divider, ... */
  VEZOREVI_TIF_Select(1);
  VEZOREVI_SWO_Control(3, aInfo);
  // Base frequency over minimum divider gives Hz: 72000000 / 8 / 1000 = 9000 kHz. A zero divider,
  // as when the library fills nothing in, yields 0.
  return aInfo[3] != 0 ? aInfo[2] / aInfo[3] / 1000 : 0;
}

void _ReadSettings(EMU_INFO* p) {
  p->IsNetworkCapable = (uint32_t)_HasCap(EMUCFG_CAP_NETWORK);
  p->HasSWOSpeed = (uint8_t)_HasCap(EMUCFG_CAP_SWO_SPEED);
  p->MaxSWOSpeed = p->HasSWOSpeed ? _MaxSWOSpeed() : 0;
  // The firmware string is fetched only when the record carries no date yet. This must precede the
  // bootloader test below, which reads the same flags.
  if ((p->ProbeFW.Flags & FW_DATE_FILLED) == 0) {
    char acFW[256];
    acFW[0] = '\0';
    VEZOREVI_GetFirmwareString(acFW, sizeof(acFW));
    acFW[sizeof(acFW) - 1] = '\0';
    FWINFO_Set(acFW, p);
  }
  const bool IsBootloader = (p->ProbeFW.Flags & FW_DATE_BOOTLOADER) != 0;
  if (!IsBootloader) {
    p->HWVersion = VEZOREVI_GetHardwareVersion();
    uint8_t ab[256];
    _ReadBlock(ab);
    // A first byte of 0xFF means no nickname is stored, and the record keeps the one it had.
    if (ab[EMUCFG_OFF_NICKNAME] != 0xFF) {
      CFG_CopyField(p->acNickname, sizeof(p->acNickname), (const char*)&ab[EMUCFG_OFF_NICKNAME], 32);
    }
    p->SettingWord8 = UTIL_LoadU32LE(&ab[EMUCFG_OFF_SETTING_WORD]);
    p->SettingByte1 = ab[EMUCFG_OFF_SETTING1] > 2 ? 0 : ab[EMUCFG_OFF_SETTING1];
    p->USBAddr = ab[EMUCFG_OFF_USB_ADDR] > 3 ? 0 : ab[EMUCFG_OFF_USB_ADDR];
    uint32_t IP = UTIL_LoadU32BE(&ab[EMUCFG_OFF_IP_ADDR]);
    if (IP == 0xFFFFFFFFu) {
      p->DHCP = 1;  /* the address shown stays the one the list knows */
    } else {
      p->DHCP = 0;
      p->IPAddr = IP;
    }
    p->SubnetMask = UTIL_LoadU32BE(&ab[EMUCFG_OFF_SUBNET]);
    p->Gateway = UTIL_LoadU32BE(&ab[EMUCFG_OFF_GATEWAY]);
    if (p->IsNetworkCapable) {
      uint8_t b = ab[EMUCFG_OFF_SERVERS];
      p->HasFTP = (uint8_t)_HasCap(EMUCFG_CAP_FTP);
      p->HasWeb = (uint8_t)_HasCap(EMUCFG_CAP_WEB);
      p->HasTelnet = (uint8_t)_HasCap(EMUCFG_CAP_TELNET);
      if (p->HasFTP) {
        // A server byte of 0x05 means FTP and Telnet on, Web off.
        p->FTPOn = p->FTPOnRead = (b & 0x01) ? 1 : 0;
      }
      if (p->HasWeb) {
        p->WebOn = p->WebOnRead = (b & 0x02) ? 1 : 0;
      }
      if (p->HasTelnet) {
        p->TelnetOn = p->TelnetOnRead = (b & 0x04) ? 1 : 0;
      }
    }
  }
  p->FixedVTref = 0;
  p->HasFixedVTref = (uint8_t)_HasCap(EMUCFG_CAP_FIXED_VTREF);
  if (p->HasFixedVTref) {
    uint8_t b = 0xFF;
    // A failed read or 0xFF leaves 0, automatic. Otherwise the unit is 100 mV, so 33 becomes 3300
    // mV.
    if (VEZOREVI_ReadEmuConfigMem(&b, EMUCFG_OFF_FIXED_VTREF, 1) == 0 && b != 0xFF) {
      p->FixedVTref = (int32_t)b * 100;
    }
  }
  p->FixedVTrefRead = p->FixedVTref;
  p->SecureReadable = p->SecureOn = p->SecureOnRead = p->SecureSupported = 0;
  if (VEZOREVI_EMU_HasCapEx(EMUCFG_CAP_SECURE_AREA) == 1) {
    p->SecureSupported = 1;
    int r = VEZOREVI_ExecCommand("GetEmuSecureArea", NULL, 0);
    // A negative answer leaves SecureReadable at 0, which keeps the write job from sending a
    // secure-area change.
    if (r >= 0) {
      p->SecureReadable = 1;
      p->SecureOn = r > 0 ? 1 : 0;
    }
  }
  p->SecureOnRead = p->SecureOn;
  if (!IsBootloader) {
    p->HasWiFi = (uint32_t)_HasCap(EMUCFG_CAP_WIFI);
    memset(p->acWiFiSSID, 0, sizeof(p->acWiFiSSID));
    memset(p->acWiFiPass, 0, sizeof(p->acWiFiPass));
    if (p->HasWiFi) {
      _ReadWiFiText(EMUCFG_OFF_WIFI_SSID, p->acWiFiSSID);
      _ReadWiFiText(EMUCFG_OFF_WIFI_PASS, p->acWiFiPass);
    }
    p->HasEcoMode = (uint8_t)_HasCap(EMUCFG_CAP_ECO);
    p->HasEcoFixed = (uint8_t)_HasCap(EMUCFG_CAP_ECO_FIXED);
    if (p->HasEcoMode || p->HasEcoFixed) {
      uint8_t b = 0xFF;
      VEZOREVI_ReadEmuConfigMem(&b, EMUCFG_OFF_ECO, 1);
      // Starting from 0xFF, a failed read that leaves the byte alone counts as unset, and the eco
      // fields keep their values. A byte of 0x02 gives eco mode 2.
      if ((b & 0x80) == 0) {
        if (p->HasEcoMode) {
          p->EcoMode = b & 3u;
        }
        if (p->HasEcoFixed) {
          p->EcoFixedValue = 0;
        }
      }
    }
  }
}

}  // namespace

void EMUCFG_Read(CFG_JOB* pJob) {
  EMU_INFO* p = (EMU_INFO*)pJob->pData;
  // Failure is recorded first, so every early return below reports -1 without setting it again.
  APP_SetJobResult(pJob, EMUCFG_ERR_GENERAL);
  if (p == NULL) {
    return;
  }
  bool IsCMSISDAP = EMUCFG_IsCMSISDAP(p) != 0;
  CFG_SendCommands(_asReadCmds, 3, 0);
  if (p->Connection == EMU_CONN_IP) {
    char acHost[16];
    // The serial number in decimal serves as the host text; at most ten digits fit the 16 bytes.
    PRINTF_Snprintf(acHost, sizeof(acHost), "%u", p->SerialNo);
    if (VEZOREVI_SelectIP(acHost, 0) != 0) {
      CFG_CloseIfOpen();
      return;
    }
  } else if (EMUCFG_SelectUSBProbe(APP_GetJobOwner(pJob), p->SerialNo) != 0) {
    CFG_CloseIfOpen();
    return;
  }
  if (CFG_OpenProbe() != NULL) {
    return;
  }
  // Bit 0 stands for v1 and bit 1 for v2, so a probe with capability 87 alone gets 2.
  p->BootModes = (uint8_t)(_HasCap(EMUCFG_CAP_CMSIS_DAP1) | (_HasCap(EMUCFG_CAP_CMSIS_DAP2) << 1));
  if (p->BootModes != 0) {
    uint8_t ab[256];
    _ReadBlock(ab);
    p->BootMode = _BootMode(ab[EMUCFG_OFF_BOOT_USB]);
  }
  if (!IsCMSISDAP) {
    _ReadSettings(p);
  }
  APP_SetJobResult(pJob, 0);
  CFG_CloseIfOpen();
}
