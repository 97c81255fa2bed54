/*
 * What the configuration dialog refuses on OK or on choosing a file: texts
 * that would be cut or wrapped into another value are refused, never
 * stored half.
 */
#include <stdio.h>
#include <string.h>

#include "QVIEW.h"
#include "QVIEW_WINTEXT.h"

int QVIEW_CheckDialogRecord(const QVIEW_CONN_CONFIG* pConn, const char* sUSBText, char* acMessage,
                            uint32_t MessageSize) {
  if (pConn == nullptr) {
    return -1;
  }
  uint32_t SN = 0;
  if (pConn->Attach == 0 && pConn->HostIF == 1 && QVIEW_ParseSerialNumber(sUSBText, &SN) < 0) {
    snprintf(acMessage, MessageSize, "Serial number %s is out of range (at most 4294967295).", sUSBText);
    return -1;
  }
  if (pConn->Attach != 0) {
    return 0;
  }
  return QVIEW_CheckQuorlCBText(pConn->CBMode, pConn->acCBText, acMessage, MessageSize) < 0 ? -1 : 0;
}

int QVIEW_CheckScriptPath(const char* sPath, char* acMessage, uint32_t MessageSize) {
  if (sPath != nullptr && strlen(sPath) <= QVIEW_TEXT_SIZE - 1u) {
    return 0;
  }
  snprintf(acMessage, MessageSize, "%s", "Script file path too long (127 characters max.).");
  return -1;
}
