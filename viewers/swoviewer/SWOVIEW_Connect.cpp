/* SWOVIEW_Connect: the connect procedure. It selects the probe (TCP/IP
 * host, USB serial number or nickname), opens it with the library's error
 * texts going to the report function, sends the project file, script file
 * and device, connects over SWD at 1000 kHz and starts a halted target when
 * this is the probe's only connection. */
#include "SWOVIEW.h"
#include "PRINTF.h"
#include "PROBEDLL.h"

namespace {

void _OnLibraryError(const char* sText) { SWOVIEW_ReportConnError("%s", sText != nullptr ? sText : ""); }

bool _Given(const char* s) { return s != nullptr && s[0] != 0; }

/* "<Name> = <value>" through the library: 0, or -1 after reporting its answer. */
int _Send(const char* sName, const char* sValue) {
  char acCmd[SWOVIEW_MAX_PATH + 32];
  char acAnswer[1024] = "";
  UTIL_Snprintf(acCmd, sizeof(acCmd), "%s = %s", sName, sValue);
  VEZOREVI_ExecCommand(acCmd, acAnswer, sizeof(acAnswer));
  if (acAnswer[0] != 0) {
    SWOVIEW_ReportConnError("%s", acAnswer);
    return SWOVIEW_ERR_GENERAL;
  }
  return 0;
}

int _SelectProbe(const SWOVIEW_CONN_PARA* p) {
  if (p->ConnectMode == SWOVIEW_CONNECT_IP) {
    const char* sHost = p->sHost != nullptr ? p->sHost : "";
    if (VEZOREVI_SelectIP(sHost, 0) == 1) {
      SWOVIEW_ReportConnError("Can not connect via TCP/IP (%s).\n", sHost);
      return SWOVIEW_ERR_GENERAL;
    }
  } else if (p->USBSelectType == SWOVIEW_SELECT_BY_SN && p->USBSerialNo != 0) {
    if (VEZOREVI_EMU_SelectByUSBSN(p->USBSerialNo) < 0) {
      SWOVIEW_ReportConnError("Zelvo with specified SN (%u) not found.", p->USBSerialNo);
      return SWOVIEW_ERR_GENERAL;
    }
  } else if (p->USBSelectType == SWOVIEW_SELECT_BY_NICK && _Given(p->sNickname)) {
    if (ZELVO_EMU_SelectByUSBNickname(p->sNickname) < 0) {
      SWOVIEW_ReportConnError("Zelvo with specified nickname (%s) not found.", p->sNickname);
      return SWOVIEW_ERR_GENERAL;
    }
  }
  return 0;
}

}  // namespace

void SWOVIEW_MakeConnPara(SWOVIEW_CONN_PARA* pPara, const char* sDevice, int WithFiles) {
  const SWOVIEW_STATE* s = SWOVIEW_GetState();
  *pPara = SWOVIEW_CONN_PARA{};
  pPara->ConnectMode = s->ConnectMode;
  pPara->TargetInterface = SWOVIEW_TIF_SWD;
  pPara->USBSerialNo = s->USBSerialNo;
  pPara->SpeedKHz = SWOVIEW_TIF_SPEED_KHZ;
  pPara->USBSelectType = s->USBSelectType;
  pPara->sHost = s->acHost;
  pPara->sNickname = _Given(s->acNickname) ? s->acNickname : nullptr;
  pPara->sDevice = _Given(sDevice) ? sDevice : nullptr;
  if (WithFiles) {
    pPara->sProjectFile = _Given(s->acProjectFile) ? s->acProjectFile : nullptr;
    pPara->sScriptFile = _Given(s->acScriptFile) ? s->acScriptFile : nullptr;
  }
}

int SWOVIEW_Connect(const SWOVIEW_CONN_PARA* p) {
  if (_SelectProbe(p) != 0) {
    return SWOVIEW_ERR_GENERAL;
  }
  const char* sError = VEZOREVI_OpenEx(nullptr, _OnLibraryError);
  if (sError != nullptr) {
    SWOVIEW_ReportConnError("%s", sError);
    return SWOVIEW_ERR_GENERAL;
  }
  if ((_Given(p->sProjectFile) && _Send("ProjectFile", p->sProjectFile) != 0) ||
      (_Given(p->sScriptFile) && _Send("ScriptFile", p->sScriptFile) != 0) ||
      (_Given(p->sDevice) && _Send("device", p->sDevice) != 0)) {
    return SWOVIEW_ERR_GENERAL;
  }
  VEZOREVI_TIF_Select((uint32_t)p->TargetInterface);
  VEZOREVI_SetSpeed((uint32_t)p->SpeedKHz);
  if (VEZOREVI_Connect() != 0) {
    SWOVIEW_ReportConnError("Could not connect to target.");
    return SWOVIEW_ERR_GENERAL;
  }
  if (VEZOREVI_EMU_GetNumConnections() == 1 && VEZOREVI_IsHalted() == 1) {
    VEZOREVI_Go();
    SYS_Sleep(500);
  }
  return 0;
}
