/*
 * GUISRV: the connection list, the accept thread with its idle quit, and
 * the connection threads: handshake, requests handed to the GUI thread,
 * keep-alives while a dialog is open, and the replies.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "GUISRV.h"
#include "SYS_MEM.h"

namespace {

// Serves the clients. The accept loop hands each admitted socket to its own thread, which links a
// connection record into a mutex-guarded list, exchanges handshakes and then answers one request
// at a time. A request is parsed, posted to the GUI thread through the function table and waited
// for on an event, and its reply goes out before the next message is read. The function table and
// the ready event are plain globals, so they have to be set before the threads start.
GUISRV_GUI_API     _Api;
SYS_MUTEX*         _pListLock;
GUISRV_CONN*       _pFirst;
int                _NumConns;
SYS_HANDLE         _hGuiReady;

int _SendAll(SYS_SOCKET s, const char* pData, int Len) {
  int Done = 0;
  while (Done < Len) {
    // One send may take only part of the data, so the loop goes on from the first unsent byte; a
    // result of 0 counts as failure and cannot loop forever.
    int r = SYS_SOCKET_Send(s, pData + Done, Len - Done);
    if (r <= 0) {
      return -1;
    }
    Done += r;
  }
  return Done;
}

/* A built message with its NUL. */
int _SendMessage(GUISRV_CONN* pConn, const char* sMsg, int Len) {
  return _SendAll(pConn->Socket, sMsg, Len + 1);
}

int _SendError(GUISRV_CONN* pConn, const char* sText) {
  // Room for a text of up to 56 characters: "2;Msg;" takes 6 of the 64 bytes, the closing
  // semicolon and the NUL one each.
  char ac[64];
  int n = GUISRV_BuildError(sText, ac, sizeof(ac));
  return _SendMessage(pConn, ac, n);
}

void _CloseDialogs(GUISRV_CONN* pConn) {
  if (_Api.pfRequestCloseDialogs != nullptr) {
    _Api.pfRequestCloseDialogs(pConn);
  }
}

/* Hands the request to the GUI thread and waits, sending a keep-alive
 * every 500 ms. When a keep-alive cannot be sent the client has gone: the
 * GUI thread closes the connection's objects, which completes the request. */
int _WaitDialog(GUISRV_CONN* pConn, GUISRV_REQUEST* pReq) {
  pReq->hDone = SYS_EVENT_Create(0, 0);
  if (pReq->hDone == nullptr || _Api.pfPostRequest == nullptr) {
    SYS_CloseHandle(pReq->hDone);
    pReq->hDone = nullptr;
    return -1;
  }
  // From here the GUI side holds a pointer to pReq, which lies on the caller's stack, so both ways
  // out below wait for hDone first.
  _Api.pfPostRequest(pReq, pConn);
  int Result = 0;
  char acKeepAlive[8];
  int n = GUISRV_BuildKeepAlive(acKeepAlive, sizeof(acKeepAlive));
  for (;;) {
    int r = SYS_EVENT_Wait(pReq->hDone, GUISRV_KEEPALIVE_MS);
    if (r == 0) {
      break;
    }
    if (r != (int)SYS_WAIT_TIMEOUT || _SendMessage(pConn, acKeepAlive, n) < 0) {
      _CloseDialogs(pConn);
      SYS_EVENT_Wait(pReq->hDone, SYS_INFINITE);  // the closing has completed the request
      Result = -1;
      break;
    }
  }
  SYS_CloseHandle(pReq->hDone);
  pReq->hDone = nullptr;
  return Result;
}

// Gives the slot in the connection that remembers an Action-driven object between requests; null
// for the types that keep no object.
void** _CurrentObject(GUISRV_CONN* pConn, int Type) {
  switch (Type) {
  case GUISRV_TYPE_FLASHPROG:
    return &pConn->pFlashProg;
  case GUISRV_TYPE_FWUPDATE:
    return &pConn->pFWUpdate;
  case GUISRV_TYPE_TRAYICON:
    return &pConn->pTrayIcon;
  default:
    return nullptr;
  }
}

/* Every type's handler: read the keys, show, wait, reply. The result of
 * the reply's send. */
int _Serve(GUISRV_CONN* pConn, int Type, const char* pKeys, const char* pEnd) {
  // One array per connection thread is enough, because a thread finishes one request before it
  // parses the next.
  static thread_local GUISRV_EMU_INFO _aEmu[GUISRV_MAX_EMU];
  GUISRV_REQUEST Req;
  // Keys that are not sent keep their zero, and GUISRV_FreeRequest needs a null paDevice even when
  // parsing fails early.
  memset(&Req, 0, sizeof(Req));
  char acReply[GUISRV_REPLY_SIZE];
  int r = GUISRV_ParseRequest(Type, pKeys, pEnd, &Req, _aEmu);
  if (r != 0) {
    GUISRV_FreeRequest(&Req);
    return _SendError(pConn, r == -2 ? GUISRV_ERR_MEMORY : GUISRV_ERR_INVALID);
  }
  if (Type != GUISRV_TYPE_GETCAPS) {
    void** ppObject = _CurrentObject(pConn, Type);
    if (ppObject != nullptr) {
      Req.pObjectIn = *ppObject;
    }
    int Waited = _WaitDialog(pConn, &Req);
    // The slot takes whatever the GUI side returned, a null included, so the next request starts
    // from it; after a failed wait it is left alone.
    if (ppObject != nullptr && Waited == 0) {
      *ppObject = Req.pObjectOut;
    }
  }
  int n = GUISRV_BuildReply(&Req, acReply, sizeof(acReply));
  GUISRV_FreeRequest(&Req);
  if (n < 0) {
    return _SendError(pConn, GUISRV_ERR_MEMORY);
  }
  return _SendMessage(pConn, acReply, n);
}

int GUISRV_OnMsgBox(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_MSGBOX, k, e); }
int GUISRV_OnSelEmu(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_SELEMU, k, e); }
int GUISRV_OnFlashProg(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_FLASHPROG, k, e); }
int GUISRV_OnFWUpdate(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_FWUPDATE, k, e); }
int GUISRV_OnNoEmuUSB(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_NOEMUUSB, k, e); }
int GUISRV_OnDeviceList(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_DEVICELIST, k, e); }
int GUISRV_OnGetCaps(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_GETCAPS, k, e); }
int GUISRV_OnPopUpNotif(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_POPUPNOTIF, k, e); }
int GUISRV_OnTrayIcon(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_TRAYICON, k, e); }
int GUISRV_OnIDCode(GUISRV_CONN* c, const char* k, const char* e) { return _Serve(c, GUISRV_TYPE_IDCODE, k, e); }

typedef int HANDLER(GUISRV_CONN* pConn, const char* pKeys, const char* pEnd);
// Indexed by the type number, so the order must match the GUISRV_TYPE values; 2 has no handler and
// is kept out by GUISRV_IsKnownType before the call.
HANDLER* const _apfHandler[] = {GUISRV_OnMsgBox,  GUISRV_OnSelEmu,     nullptr,          GUISRV_OnFlashProg,
                                GUISRV_OnFWUpdate, GUISRV_OnNoEmuUSB,  GUISRV_OnDeviceList, GUISRV_OnGetCaps,
                                GUISRV_OnPopUpNotif, GUISRV_OnTrayIcon, GUISRV_OnIDCode};

/* The client's handshake: its first field, at most 63 characters after
 * leading blanks, must be exactly the client name. */
bool _IsClientHandshake(const char* sMsg) {
  while (*sMsg == ' ' || *sMsg == '\t') {
    sMsg++;
  }
  char ac[64];
  size_t n = 0;
  while (sMsg[n] != 0 && sMsg[n] != ';' && n < sizeof(ac) - 1) {
    ac[n] = sMsg[n];
    n++;
  }
  ac[n] = 0;
  return strcmp(ac, GUISRV_CLIENT_NAME) == 0;
}

// The loop of one connection; returning ends the connection. A wrong handshake, a type field that
// is no number or an unknown type ends it without an error message, whereas bad keys are answered
// with an error and the loop goes on.
void _Serve(GUISRV_CONN* pConn) {
  char acHello[64];
  int n = GUISRV_BuildHandshake(acHello, sizeof(acHello));
  if (_SendMessage(pConn, acHello, n) < 0 || GUISRV_RecvMessage(pConn) != 0 || !_IsClientHandshake(pConn->pBuffer)) {
    return;
  }
  while (GUISRV_RecvMessage(pConn) == 0) {
    int Type = -1;
    const char* pKeys = nullptr;
    const char* pEnd = nullptr;
    if (GUISRV_SplitMessage(pConn->pBuffer, pConn->NextOff - 1u, &Type, &pKeys, &pEnd) != 0 ||
        GUISRV_IsKnownType(Type) == 0) {
      return;
    }
    _apfHandler[Type](pConn, pKeys, pEnd);
  }
}

}  // namespace

void GUISRV_SetGuiApi(const GUISRV_GUI_API* pApi) {
  if (pApi != nullptr) {
    _Api = *pApi;
  } else {
    memset(&_Api, 0, sizeof(_Api));
  }
}

void GUISRV_InitConnectionList(void) {
  // A second call keeps the mutex. The check itself is unguarded, so the accept thread makes it
  // before it starts any connection thread.
  if (_pListLock == nullptr) {
    _pListLock = SYS_MUTEX_Create(nullptr);
  }
}

void GUISRV_AddConnection(GUISRV_CONN* pConn) {
  SYS_MUTEX_Lock(_pListLock, SYS_INFINITE);
  pConn->pPrev = nullptr;
  pConn->pNext = _pFirst;
  if (_pFirst != nullptr) {
    _pFirst->pPrev = pConn;
  }
  // Release pairs with the acquire load in the accept thread, which looks at the head without
  // taking the lock.
  __atomic_store_n(&_pFirst, pConn, __ATOMIC_RELEASE);
  _NumConns++;
  SYS_MUTEX_Unlock(_pListLock);
}

void GUISRV_RemoveConnection(GUISRV_CONN* pConn) {
  SYS_MUTEX_Lock(_pListLock, SYS_INFINITE);
  if (pConn->pPrev != nullptr) {
    pConn->pPrev->pNext = pConn->pNext;
  } else {
    __atomic_store_n(&_pFirst, pConn->pNext, __ATOMIC_RELEASE);
  }
  if (pConn->pNext != nullptr) {
    pConn->pNext->pPrev = pConn->pPrev;
  }
  pConn->pPrev = pConn->pNext = nullptr;
  _NumConns--;
  SYS_MUTEX_Unlock(_pListLock);
}

int GUISRV_GetNumConnections(void) {
  SYS_MUTEX_Lock(_pListLock, SYS_INFINITE);
  int n = _NumConns;
  SYS_MUTEX_Unlock(_pListLock);
  return n;
}

int GUISRV_IsAllowedPeer(uint32_t Uid) {
  return (Uid == (uint32_t)geteuid() || Uid == 0) ? 1 : 0;
}

// Owns the socket, passed as an integer inside the pointer, and closes it on both ways out; the
// accept thread closes it only when this thread could not be created.
uint32_t GUISRV_ConnectionThread(void* pSocket) {
  SYS_SOCKET Socket = (SYS_SOCKET)(intptr_t)pSocket;
  GUISRV_CONN* pConn = GUISRV_CreateConnection(Socket);
  if (pConn == nullptr) {
    SYS_SOCKET_Close(Socket);
    return 0;
  }
  GUISRV_AddConnection(pConn);
  _Serve(pConn);
  /* However the connection ended, its objects go before the record does:
   * the GUI side must never keep a pointer to a freed connection. */
  _CloseDialogs(pConn);
  SYS_SOCKET_Close(Socket);
  GUISRV_RemoveConnection(pConn);
  GUISRV_FreeConnection(pConn);
  return 0;
}

void GUISRV_SetGuiReady(SYS_HANDLE hEvent) {
  _hGuiReady = hEvent;
}

uint32_t GUISRV_AcceptThread(void* pListener) {
  SYS_SOCKET Listener = (SYS_SOCKET)(intptr_t)pListener;
  GUISRV_InitConnectionList();
  SYS_EVENT_Wait(_hGuiReady, SYS_INFINITE);
  int IdleMs = 0;
  for (;;) {
    SYS_SOCKET s = SYS_SOCKET_Accept(Listener, GUISRV_ACCEPT_MS);
    if (s >= 0) {
      uint32_t Uid = 0;
      if (SYS_SOCKET_GetPeerUid(s, &Uid) != 0 || GUISRV_IsAllowedPeer(Uid) == 0) {
        fprintf(stderr, "ZelvoGUIServer: connection of another user refused\n");
        // A refused peer leaves IdleMs alone, so it does not restart the idle time.
        SYS_SOCKET_Close(s);
        continue;
      }
      SYS_HANDLE hThread = SYS_THREAD_Create(GUISRV_ConnectionThread, (void*)(intptr_t)s, nullptr, "Connection thread", 0);
      if (hThread == nullptr) {
        SYS_SOCKET_Close(s);
      }
      SYS_CloseHandle(hThread);
      // Restarting the count also helps to cover the time until the new thread has put itself in
      // the list.
      IdleMs = 0;
      continue;
    }
    // The count stands still while a connection is listed and grows by one accept timeout for each
    // pass with an empty list.
    if (__atomic_load_n(&_pFirst, __ATOMIC_ACQUIRE) == nullptr) {
      IdleMs += GUISRV_ACCEPT_MS;
    }
    if (IdleMs > GUISRV_IDLE_QUIT_MS) {
      break;
    }
  }
  SYS_SOCKET_Close(Listener);
  if (_Api.pfQuit != nullptr) {
    _Api.pfQuit();
  }
  return 0;
}
