/* EMUCFG_Probe: what the list refresh and the configuration jobs share:
 * the USB selection with its warning, and the VCOM, USB-driver and
 * programmer fields of a record. */
#include <string.h>

#include "APP_CFG.h"
#include "EMUCFG.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "ZELVOCONFIG_Internal.h"

// Fills record fields from library capability answers and configuration bytes that the caller has
// already read. Selection must come before the field readers, because the capability query names
// no probe. Nothing here opens or closes a probe, and no state is kept between calls. A failed
// selection blocks in the message box before the error is returned.
int EMUCFG_SelectUSBProbe(GUI_OWNER* pOwner, uint32_t SerialNo) {
  if (VEZOREVI_EMU_SelectByUSBSN(SerialNo) >= 0) {
    return 0;
  }
  char acTitle[128];
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "%s Warning", APP_GetProductName());
  GUI_MessageBox(pOwner, GUI_MSGBOX_WARNING, acTitle,
                 "Could not connect to specified probe/ programmer. If you have more than one probe/ programmer "
                 "connected via USB, please disconnect all probes/ programmers except the one you want to connect "
                 "to and try it again.");
  return EMUCFG_ERR_GENERAL;
}

void EMUCFG_ReadVCOM(EMU_INFO* pInfo, const uint8_t* pConfig) {
  if (VEZOREVI_EMU_HasCapEx(EMUCFG_CAP_VCOM) != 0) {
    pInfo->HasVCOM = 1;
    // Exactly 1 counts as on, so an erased byte (0xFF) reads as off.
    pInfo->VCOMOn = pConfig[EMUCFG_OFF_VCOM] == 1 ? 1 : 0;
    pInfo->VCOMOnRead = pInfo->VCOMOn;
  } else {
    pInfo->HasVCOM = 0;
    // Equal values leave the write job no change to detect.
    pInfo->VCOMOnRead = pInfo->VCOMOn;
  }
}

void EMUCFG_ReadUSBDriver(EMU_INFO* pInfo, const uint8_t* pConfig) {
  if (VEZOREVI_EMU_HasCapEx(EMUCFG_CAP_USB_DRIVER) == 0) {
    pInfo->USBDrvSwitchable = pInfo->WinUSB = pInfo->WinUSBRead = 0;
  } else if (VEZOREVI_EMU_HasCapEx(EMUCFG_CAP_WINUSB_FIXED) != 0) {
    pInfo->USBDrvSwitchable = 0;
    pInfo->WinUSB = pInfo->WinUSBRead = 1;
  } else {
    pInfo->USBDrvSwitchable = 1;
    // For example, 0xFF gives 0, while 0xF7 has bit 3 clear and gives 1.
    pInfo->WinUSB = pInfo->WinUSBRead = (pConfig[EMUCFG_OFF_BOOT_USB] & 0x08) == 0 ? 1 : 0;
  }
}

void EMUCFG_CheckProgrammer(EMU_INFO* pInfo) {
  pInfo->IsProgrammer = strstr(pInfo->acDisplayName, "Vorder") != NULL ? 1 : 0;
}

int EMUCFG_IsCMSISDAP(const EMU_INFO* pInfo) {
  char ac[EMU_INFO_TEXT_SIZE];
  // The bounded copy guarantees a NUL before strstr, even if all 32 product bytes are used.
  CFG_CopyField(ac, sizeof(ac), pInfo->acProduct, sizeof(pInfo->acProduct));
  return strstr(ac, "CMSIS-DAP") != NULL ? 1 : 0;
}
