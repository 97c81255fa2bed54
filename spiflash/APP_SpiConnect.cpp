/*
 * The probe connection record of an SPI project: the command line's
 * override when it set one, else the connection fields of the project's
 * GENERAL record.
 */
#include "APP_SPI.h"

#include <cstring>

#include "APP.h"
#include "APP_SPI_Internal.h"

void APP__ConnectFromGeneral(APP_CONNECT_PARA* p, const SPI_PROJ_GENERAL& g) {
  std::memset(p, 0, sizeof(*p));
  p->HostIF = g.ConnectMode;
  p->UseModuleSelection = g.UseATEModuleSelection;
  std::memcpy(p->aModuleSel, g.aATEModuleSel, sizeof(p->aModuleSel));
  switch (g.ConnectMode) {
    case APP_HOSTIF_USB_PORT:
      p->Number = g.USBPort;
      break;
    case APP_HOSTIF_USB_SN:
      p->Number = g.USBSerialNo;
      break;
    case APP_HOSTIF_IP:
      APP_CopyField(p->acHostName, sizeof(p->acHostName), g.HostName, sizeof(g.HostName));
      break;
    default:
      break;  /* no such mode: nothing more */
  }
}

void APP_GetConnectSettings(APP_CONNECT_PARA* p, const SPI_PROJ_GENERAL* pGeneral) {
  if (p == nullptr || APP_GetConnectOverride(p)) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  if (pGeneral != nullptr) {
    APP__ConnectFromGeneral(p, *pGeneral);
  }
}
