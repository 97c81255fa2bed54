/* QUORL_Attach: the attach back end, a client of the Quorl telnet server
 * that another program's probe library runs on 127.0.0.1. Open waits for
 * the server (retrying every 500 ms, the progress dialog stepping 1 to 21,
 * until the user cancels), checks its welcome text and sends the
 * configuration block; reads hand out the welcome first, then what the
 * socket brings. Only terminal 0 goes through the server. */
#include <string.h>

#include "PRINTF.h"
#include "QUORL.h"
#include "QVIEW.h"
#include "QVIEW_GUI.h"
#include "SYS_SOCKET.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr int kWaitSteps = 21;
constexpr char kPrefix[] = "$$KOVREN_TELNET_ConfigStr=";

/* What the server sent first, handed to the reader before later socket
 * data; one session at a time uses it. */
char _acWelcome[QUORL_WELCOME_SIZE];
uint32_t _WelcomeLen = 0;
int _WaitCounter = 1;
int _ShownCounter = 0;

int _OnConnectAttempt(uint64_t) {
  if (_ShownCounter != _WaitCounter) {
    _ShownCounter = _WaitCounter;
    QVIEW_GuiProgressUpdate(_WaitCounter);
  }
  return QVIEW_GuiProgressCancelled();
}

void _CloseSocket(QuorlSession* p) {
  if (p->Socket >= 0) {
    SYS_SOCKET_Close(p->Socket);
    p->Socket = -1;
  }
}

/* Steps 5 to 8 of Open refused: nothing of the session stays. */
int _Refused(QuorlSession* p, const char* sWhy) {
  p->Active = 0;
  _CloseSocket(p);
  QVIEW_GuiMessageBox("Error while attaching to session", sWhy);
  p->pfError(sWhy);
  return -3;
}

}  // namespace

void QUORL_BuildConfigBlock(int Mode, const char* sText, uint8_t* pBlock) {
  char acMsg[128];
  memset(pBlock, 0, QUORL_CONFIG_BLOCK_SIZE);  /* the filler goes to another process: no stale bytes */
  if ((Mode == QVIEW_CB_ADDRESS || Mode == QVIEW_CB_RANGES) && QVIEW_CheckQuorlCBText(Mode, sText, acMsg, sizeof(acMsg)) != 0) {
    QVIEW_GuiLog("Invalid Quorl control block text, using auto detection.");
    Mode = QVIEW_CB_AUTO;
  }
  char* s = reinterpret_cast<char*>(pBlock);
  if (Mode == QVIEW_CB_ADDRESS) {
    UTIL_Snprintf(s, QUORL_CONFIG_BLOCK_SIZE, "%sSetQuorlAddr;%s$$", kPrefix, sText);
  } else if (Mode == QVIEW_CB_RANGES) {
    UTIL_Snprintf(s, QUORL_CONFIG_BLOCK_SIZE, "%sSetQuorlSearchRanges;%s$$", kPrefix, sText);
  } else {
    UTIL_Snprintf(s, QUORL_CONFIG_BLOCK_SIZE, "%sSetQuorlAddr;0$$", kPrefix);
  }
}

int QUORL_AttachOpen(QuorlSession* p) {
  uint32_t Port = p->Port != 0 ? p->Port : QVIEW_DEFAULT_PORT;
  char acText[128];
  UTIL_Snprintf(acText, sizeof(acText), "%sWaiting for new Zelvo connection (port: %u)...",
                p->Reattach ? "Connection lost.\n" : "", Port);
  _WaitCounter = 1;
  _ShownCounter = 0;
  QVIEW_GuiProgressOpen(QVIEW_GetProgramTitle(), acText, 1, kWaitSteps);
  _CloseSocket(p);
  for (;;) {
    SYS_SOCKET_CONNECT_INFO Ci;
    memset(&Ci, 0, sizeof(Ci));
    Ci.pfAbort = _OnConnectAttempt;
    Ci.Addr = kLoopback;
    Ci.Port = Port;
    Ci.TotalMs = 500;
    Ci.RetryMs = 0;
    int r = SYS_SOCKET_ConnectRetry(&Ci);
    if (r == 0) {
      p->Socket = Ci.Socket;
      break;
    }
    if (r == SYS_SOCKET_CONNECT_ERR_SOCKET || r == SYS_SOCKET_CONNECT_ERR_ABORTED) {
      QVIEW_GuiProgressClose();
      p->Active = 0;
      return r == SYS_SOCKET_CONNECT_ERR_SOCKET ? -2 : -1;
    }
    _WaitCounter = _WaitCounter >= kWaitSteps ? 1 : _WaitCounter + 1;
    _OnConnectAttempt(0);
  }
  p->Started = 1;
  p->Reattach = 1;
  QVIEW_GuiProgressClose();
  if (SYS_SOCKET_WaitReadable(p->Socket, 50) <= 0) {
    return _Refused(p, "Zelvo DLL did not send welcome string in time.");
  }
  int n = SYS_SOCKET_Receive(p->Socket, _acWelcome, QUORL_WELCOME_SIZE - 1);
  _WelcomeLen = 0;
  if (n < 5) {
    return _Refused(p, "Unexpected welcome string from Zelvo DLL.");
  }
  _acWelcome[n] = '\0';
  if (strncmp(_acWelcome, "ERROR", 5) == 0) {
    char acWhy[QUORL_WELCOME_SIZE];
    UTIL_CopyString(acWhy, n > 7 ? _acWelcome + 7 : "", sizeof(acWhy));
    return _Refused(p, acWhy);
  }
  _WelcomeLen = (uint32_t)n;
  p->Active = 1;
  uint8_t abBlock[QUORL_CONFIG_BLOCK_SIZE];
  const QVIEW_CONN_CONFIG* c = QVIEW_Settings.pConn;
  QUORL_BuildConfigBlock(c != nullptr ? c->CBMode : 0, c != nullptr ? c->acCBText : "", abBlock);
  int Sent = SYS_SOCKET_Send(p->Socket, abBlock, (int)sizeof(abBlock));
  if (Sent != (int)sizeof(abBlock)) {
    _WelcomeLen = 0;
    return _Refused(p, "Unable to send config string.");
  }
  return Sent;
}

int QUORL_AttachStart(QuorlSession* p) {
  if (p->Active) {
    return 0;
  }
  return QUORL_AttachOpen(p) < 0 ? -1 : 0;
}

int QUORL_AttachRead(QuorlSession* p, void* pBuffer, uint32_t Size, uint32_t Channel) {
  if (!p->Active || !p->Started || Channel != 0 || p->Socket < 0) {
    return 0;
  }
  uint8_t* pOut = static_cast<uint8_t*>(pBuffer);
  uint32_t Moved = 0;
  if (_WelcomeLen > 0) {  /* the welcome is the first text of terminal 0 */
    Moved = _WelcomeLen < Size ? _WelcomeLen : Size;
    memcpy(pOut, _acWelcome, Moved);
    memmove(_acWelcome, _acWelcome + Moved, _WelcomeLen - Moved);
    _WelcomeLen -= Moved;
  }
  if (Moved == Size || SYS_SOCKET_WaitReadable(p->Socket, 5) <= 0) {
    return (int)Moved;
  }
  uint32_t Room = Size - Moved;
  int n = SYS_SOCKET_Receive(p->Socket, pOut + Moved, Room > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)Room);
  if (n <= 0) {
    return -3;  /* the server closed the connection or it broke */
  }
  return (int)Moved + n;
}

int QUORL_AttachWrite(QuorlSession* p, const void* pData, uint32_t Size, uint32_t Channel) {
  if (!p->Active) {
    return -1;
  }
  if (!p->Started || p->Socket < 0) {
    return 0;
  }
  if (Channel != 0) {
    p->pfError("In attach mode only channel 0 is supported.");
    return -1;
  }
  return SYS_SOCKET_Send(p->Socket, pData, Size > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)Size);
}

void QUORL_AttachClose(QuorlSession* p) { _CloseSocket(p); }
