/*
 * GUISRV: the replies of every request type, the keep-alive, the error and
 * the handshake. Each is built whole or not at all: a reply that would not
 * fit its buffer is never cut.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "GUISRV.h"
#include "OUT.h"

namespace {

// Builds the server's messages as semicolon-ended fields in a string and then copies them to the
// caller's buffer. The first field tells the kinds apart: 0 for a result, 1 for a keep-alive, 2
// for an error; the handshake starts with the server name instead. The builders return the length
// without the NUL, or -1 when text and NUL do not fit, so "1;" returns 2 and needs 3 bytes.
void _Append(std::string* pOut, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
void _Append(std::string* pOut, const char* sFormat, ...) {
  char ac[320];
  va_list Args;
  va_start(Args, sFormat);
  int n = vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  if (n > 0) {
    // vsnprintf returns the length the whole text would need, so the count is held to the 319
    // characters that ac can contain.
    pOut->append(ac, (size_t)n < sizeof(ac) ? (size_t)n : sizeof(ac) - 1);
  }
}

int _Put(const std::string& Text, char* sOut, int OutSize) {
  if (sOut == nullptr || OutSize <= 0 || Text.size() + 1 > (size_t)OutSize) {
    return -1;
  }
  memcpy(sOut, Text.c_str(), Text.size() + 1);
  return (int)Text.size();
}

}  // namespace

const char* GUISRV_GetVersion(void) {
  static PROGINFO_TITLES _Titles;
  static int _Done = 0;
  // The acquire load lets later calls skip the lock; the release store below makes _Titles visible
  // before _Done.
  if (!__atomic_load_n(&_Done, __ATOMIC_ACQUIRE)) {
    PROGINFO_TITLES t;
    PROGINFO_BuildTitles(&t, GUISRV_PRODUCT);
    static SYS_MUTEX* _pLock = SYS_MUTEX_Create(nullptr);
    SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
    // Several threads may have built titles at the same time; only the first stores them, so text
    // already handed out does not change.
    if (!_Done) {
      _Titles = t;
      __atomic_store_n(&_Done, 1, __ATOMIC_RELEASE);
    }
    SYS_MUTEX_Unlock(_pLock);
  }
  return _Titles.acVersion;
}

int GUISRV_BuildHandshake(char* sOut, int OutSize) {
  std::string s;
  _Append(&s, "%s;%s;", GUISRV_SERVER_NAME, GUISRV_GetVersion());
  return _Put(s, sOut, OutSize);
}

int GUISRV_BuildKeepAlive(char* sOut, int OutSize) {
  std::string s;
  _Append(&s, "%d;", 1);
  return _Put(s, sOut, OutSize);
}

int GUISRV_BuildError(const char* sText, char* sOut, int OutSize) {
  std::string s;
  _Append(&s, "%d;Msg;%s;", 2, sText);
  return _Put(s, sOut, OutSize);
}

int GUISRV_BuildCaps(char* sOut, int OutSize) {
  std::string s;
  _Append(&s, "%d;%s;1;%s;1;%s;1;", 0, "CloseBtn", "SelEmuImg", "RXIDText");
  return _Put(s, sOut, OutSize);
}

int GUISRV_BuildReply(const GUISRV_REQUEST* pReq, char* sOut, int OutSize) {
  std::string s;
  switch (pReq->Type) {
  case GUISRV_TYPE_MSGBOX:
    _Append(&s, "%d;Button;%d;", 0, pReq->Button);
    // The client gets IsChecked only if its request had a CheckBox key.
    if (pReq->sCheckBox != nullptr) {
      _Append(&s, "IsChecked;%d;", pReq->ResIsChecked);
    }
    break;
  case GUISRV_TYPE_SELEMU:
    _Append(&s, "%d;SelEmuID;%d;", 0, pReq->SelEmuID);
    break;
  case GUISRV_TYPE_FLASHPROG:
  case GUISRV_TYPE_TRAYICON:
    _Append(&s, "%d;", 0);
    break;
  case GUISRV_TYPE_FWUPDATE:
    _Append(&s, "%d;IsChecked;%d;", 0, pReq->ResIsChecked);
    break;
  case GUISRV_TYPE_NOEMUUSB:
    _Append(&s, "%d;Button;%d;ConnType;%d;Ident;%s;", 0, pReq->Button, pReq->ConnType, pReq->acIdent);
    // For ConnType 0 the reply ends after Ident. Otherwise an empty tunnel or password is left
    // out, while the port is sent in either case.
    if (pReq->ConnType != 0) {
      if (pReq->acTunnel[0] != 0) {
        _Append(&s, "Tunnel;%s;", pReq->acTunnel);
      }
      if (pReq->acPassword[0] != 0) {
        _Append(&s, "Password;%s;", pReq->acPassword);
      }
      _Append(&s, "Port;%d;", (int)pReq->Port);
    }
    break;
  case GUISRV_TYPE_DEVICELIST:
    _Append(&s, "%d;SelDeviceID;%d;EndianMode;%d;", 0, pReq->SelDeviceID, pReq->EndianMode);
    break;
  case GUISRV_TYPE_GETCAPS:
    return GUISRV_BuildCaps(sOut, OutSize);
  case GUISRV_TYPE_POPUPNOTIF:
    _Append(&s, "%d;CloseBtnClicked;%d;", 0, pReq->CloseBtnClicked);
    break;
  case GUISRV_TYPE_IDCODE: {
    // 16 bytes give 32 hex digits and a NUL. Each snprintf writes two digits and a NUL that the
    // next pair overwrites; the last pair starts at 30, so the text ends at 32.
    char acKey[33];
    for (int i = 0; i < 16; i++) {
      snprintf(&acKey[i * 2], 3, "%.2X", pReq->abCode[i]);
    }
    _Append(&s, "%d;IsAccepted;%d;SelInputMode;%d;Key;%s;", 0, pReq->IsAccepted, pReq->SelInputMode, acKey);
    break;
  }
  default:
    return -1;
  }
  return _Put(s, sOut, OutSize);
}
