/* QUORL_Direct: the direct back end, the viewer's own probe session
 * through the probe library: select the probe, open, send the commands of
 * the connection record, connect, start the terminal. */
#include <string.h>

#include "PROBEDLL.h"
#include "PRINTF.h"
#include "QUORL.h"
#include "QVIEW.h"
#include "UTIL.h"

namespace {

/* One text command whose failure is an error line; false when it failed. */
bool _Command(QuorlSession* p, const char* sFormat, const char* sValue) {
  char acCmd[QVIEW_TEXT_SIZE + 32];
  char acErr[512] = "";
  UTIL_Snprintf(acCmd, sizeof(acCmd), sFormat, sValue);
  VEZOREVI_ExecCommand(acCmd, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    p->pfError(acErr);
    return false;
  }
  return true;
}

}  // namespace

int QUORL_DirectOpen(QuorlSession* p) {
  const QVIEW_CONN_CONFIG* c = QVIEW_Settings.pConn;
  if (c == nullptr) {
    return -1;
  }
  if (c->HostIF == 2) {
    if (VEZOREVI_SelectIP(c->acHost, 0) != 0) {
      return -1;
    }
  } else if (c->SerialNo != 0) {
    if (VEZOREVI_EMU_SelectByUSBSN(c->SerialNo) < 0) {
      return -1;
    }
  } else if (c->acNickname[0] != '\0') {
    if (ZELVO_EMU_SelectByUSBNickname(c->acNickname) < 0) {
      return -1;
    }
  }
  const char* sErr = VEZOREVI_OpenEx(p->pfLog, p->pfError);
  if (sErr != nullptr) {
    p->pfError(sErr);
    return -1;
  }
  p->Active = 1;  /* the library is open: Close closes it again */
  VEZOREVI_ExecCommand("SetSkipInitECCRAMOnConnect = 1", nullptr, 0);
  if ((c->acScriptFile[0] != '\0' && UTIL_CompareNoCase(c->acScriptFile, "unspecified") != 0 &&
       !_Command(p, "ScriptFile = %s", c->acScriptFile)) ||
      (c->acDevice[0] != '\0' && !_Command(p, "device = %s", c->acDevice))) {
    QUORL_DirectClose(p);
    return -1;
  }
  VEZOREVI_TIF_Select((uint32_t)c->TargetIF);
  VEZOREVI_SetSpeed((uint32_t)c->Speed);
  if ((c->TargetIF == 0 || c->TargetIF == 7) && c->Chain.MultipleTargets != 0) {
    VEZOREVI_ConfigJTAG((int32_t)c->Chain.IRLen, c->Chain.TAP_Number);
  }
  return 0;
}

int QUORL_DirectStart(QuorlSession* p) {
  const QVIEW_CONN_CONFIG* c = QVIEW_Settings.pConn;
  if (!p->Active && QUORL_DirectOpen(p) != 0) {
    return -1;
  }
  if (p->Started) {
    return 0;
  }
  if (c == nullptr || VEZOREVI_Connect() != 0) {
    return -1;
  }
  int Mode = c->CBMode;
  char acMsg[128];
  if ((Mode == QVIEW_CB_ADDRESS && c->acCBText[0] != '\0') || Mode == QVIEW_CB_RANGES) {
    if (QVIEW_CheckQuorlCBText(Mode, c->acCBText, acMsg, sizeof(acMsg)) != 0) {
      p->pfLog("Invalid Quorl control block text, using auto detection.");
      Mode = QVIEW_CB_AUTO;
    }
  }
  if (Mode == QVIEW_CB_ADDRESS && c->acCBText[0] != '\0') {
    const char* s = c->acCBText;
    uint64_t Addr = 0;
    UTIL_ParseNumber(&s, &Addr, UTIL_BASE_HEX);
    uint32_t Rec[1] = {(uint32_t)Addr};
    ZELVO_QUORLTERMINAL_Control(0, Rec);
  } else {
    if (Mode == QVIEW_CB_RANGES) {
      char acCmd[QVIEW_TEXT_SIZE + 32];
      UTIL_Snprintf(acCmd, sizeof(acCmd), "SetQuorlSearchRanges %s", c->acCBText);
      VEZOREVI_ExecCommand(acCmd, nullptr, 0);
    }
    ZELVO_QUORLTERMINAL_Control(0, nullptr);
  }
  p->Started = 1;
  if (p->ForceGo && (VEZOREVI_IsHalted() & 0xFF) != 0) {
    VEZOREVI_Go();
  }
  return 0;
}

int QUORL_DirectRead(QuorlSession* p, void* pBuffer, uint32_t Size, uint32_t Channel) {
  if (!p->Active || !p->Started) {
    return -1;
  }
  int r = ZELVO_QUORLTERMINAL_Read(Channel, pBuffer, Size);
  return r < 0 ? -2 : r;
}

int QUORL_DirectWrite(QuorlSession* p, const void* pData, uint32_t Size, uint32_t Channel) {
  if (!p->Active || !p->Started) {
    return -1;
  }
  return ZELVO_QUORLTERMINAL_Write(Channel, pData, Size);
}

void QUORL_DirectClose(QuorlSession* p) {
  if (p->Started || p->Active) {
    VEZOREVI_Close();
  }
  p->Started = 0;
  p->Active = 0;
}
