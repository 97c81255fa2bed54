/*
 * Child servers. A master answers RequestChildServer with the port of the
 * child that serves the named probe, starting one when there is none: the
 * program itself with "-USB"/"-IP"/"-IPTunnel", the identification as one
 * argument of its own (an IPTunnel identification, which holds a password,
 * in the environment instead) and "-IsChildServer". The child connects back
 * to the master; over that back channel the master hands it the client's
 * preset data and then asks it for its connection-info string once a
 * second, until it goes away. A child that is not up within 5000 ms is
 * killed.
 *
 * The requester talks over the child's back-channel stream, which belongs
 * to the watcher's thread: both use it only while holding the API mutex,
 * and the watcher takes that mutex before it can end (and free) the
 * connection, so the record stays valid while the requester holds it.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"
#include "UTIL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* The work area of RequestChildServer (in the connection's scratch buffer). */
struct CHILD_WORK {
  CONNSRV_PEER_INFO Request;
  char acArgs[DLLSRV_CHILD_ARGS_SIZE];  /* "-%s %s -IsChildServer" */
  char acTitle[128];
  char acPath[260];
  char acWorkDir[260];
};
static_assert(sizeof(CHILD_WORK) == 3372, "the work area of a child request");

const char* const _asWord[] = {"USB", "IP", "IPTunnel"};

void _Answer(CONN_INFO* pConn, int32_t Status, uint32_t Port) {
  SOCKSTREAM_WriteU32(&pConn->Stream, (uint32_t)Status);
  SOCKSTREAM_WriteU32(&pConn->Stream, Port);
}

/* The back channel of the child that serves the identification and has
 * told its port, or null; the caller holds the list mutex. */
CONN_INFO* _FindChild(DLLSRV_CONTEXT* s, const char* sIdent) {
  for (CONN_INFO* p = s->pConnList; p != nullptr; p = p->pNext) {
    if (p->PeerInfo.ConnType == CONNSRV_CONN_CHILD && p->PeerInfo.Port != 0 &&
        UTIL_CompareNoCase(p->PeerInfo.acIdent, sIdent) == 0) {
      return p;
    }
  }
  return nullptr;
}

}  // namespace

int RequestChildServer(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  const unsigned Sock = (unsigned)pConn->Stream.Socket;
  const bool Master = pState->Config.Mode == DLLSRV_MODE_MASTER;
  CONNSRV_PEER_INFO Request;
  if (DLLSRV_ReadPeerInfo(pConn, &Request) != 0) {
    _Answer(pConn, -1, 0);
    return 0;
  }
  CHILD_WORK* w = static_cast<CHILD_WORK*>(DLLSRV_GetScratchBuffer(pConn, sizeof(CHILD_WORK)));
  if (w == nullptr) {
    OUT_Error("DLLSRV:   C%X: Failed to allocate %u bytes for internal work buffer", Sock, (unsigned)sizeof(CHILD_WORK));
    _Answer(pConn, -1, 0);
    return 0;
  }
  memset(w, 0, sizeof(*w));
  w->Request = Request;
  const char* sIdent = w->Request.acIdent;
  const uint32_t HostIF = w->Request.HostIF;
  const char* sWord = _asWord[HostIF];  /* the parser takes no other */
  char acPrintable[DLLSRV_IDENT_SIZE];
  DLLSRV_PrintableIdent(HostIF, sIdent, acPrintable, sizeof(acPrintable));
  if (HostIF == CONNSRV_HOSTIF_IPTUNNEL) {
    UTIL_CopyString(w->acTitle, "Zelvo Child Server IPTunnel", sizeof(w->acTitle));
  } else {
    std::string sTitle = std::string("Zelvo Child Server ") + sWord + " " + sIdent;
    UTIL_CopyString(w->acTitle, sTitle.c_str(), sizeof(w->acTitle));
  }

  /* A child that serves this probe already: forward the client to it. */
  SYS_MUTEX_Lock(pState->pListMutex, SYS_INFINITE);
  CONN_INFO* pChild = _FindChild(pState, sIdent);
  uint32_t Port = pChild != nullptr ? pChild->PeerInfo.Port : 0;
  SYS_MUTEX_Unlock(pState->pListMutex);
  if (pChild != nullptr) {
    _Answer(pConn, 0, Port);
    if (Master) {
      OUT_PrintLine("Client process '%s' forwarded to child server", pConn->PeerInfo.acProc);
    }
    return 0;
  }

  int n = snprintf(w->acArgs, sizeof(w->acArgs), "-%s %s -IsChildServer", sWord,
                   HostIF == CONNSRV_HOSTIF_IPTUNNEL ? acPrintable : sIdent);
  if (n < 0 || (uint32_t)n + 1 > sizeof(w->acArgs)) {
    OUT_Error("DLLSRV:   C%X: Length of command line (%u bytes) exceeds internal buffer size", Sock,
              (unsigned)(n < 0 ? 0 : n + 1));
    _Answer(pConn, -1, 0);
    return 0;
  }
  SYS_GetModuleFileName(w->acPath, sizeof(w->acPath));
  SYS_GetExeDir(w->acWorkDir, sizeof(w->acWorkDir));
  /* Arguments one by one: the identification stays one argument, whatever
   * blanks or quotes it holds. A tunnel identification holds a password,
   * which every local user could read in a command line: it goes through
   * the environment, which only the child's own user can read. */
  std::string sOption = std::string("-") + sWord;
  std::string sEnvIdent = std::string(DLLSRV_ENV_IDENT) + "=" + sIdent;
  const char* apArg[] = {sOption.c_str(), HostIF == CONNSRV_HOSTIF_IPTUNNEL ? "-" : sIdent, "-IsChildServer", nullptr};
  const char* apEnv[] = {HostIF == CONNSRV_HOSTIF_IPTUNNEL ? sEnvIdent.c_str() : nullptr, nullptr};
  SYS_PROCESS_START_INFO Info = {};
  Info.sConsoleTitle = w->acTitle;
  Info.sPath = w->acPath;
  Info.sArgs = w->acArgs;
  Info.sWorkDir = w->acWorkDir;
  Info.ShowWindow = 0;
  Info.NewConsole1 = Info.NewConsole2 = 1;
  Info.papArgv = apArg;
  Info.papEnv = apEnv;
  Info.sOutputFile = getenv(DLLSRV_ENV_CHILD_OUTPUT);
  SYS_HANDLE hProcess = SYS_PROCESS_Start(&Info);
  if (hProcess == nullptr) {
    OUT_Error("DLLSRV:   C%X: %s", Sock, "Error while forking child server");
    _Answer(pConn, -1, 0);
    return 0;
  }

  /* Wait for it to connect back, then hand it this client's preset data;
   * a child that refuses it is asked again, all within the deadline. */
  const uint32_t Start = SYS_GetTickMs();
  int32_t Status = -1;
  Port = 0;
  for (;;) {
    SYS_EVENT_Wait(pState->hListChanged, 5);
    SYS_MUTEX_Lock(pState->pListMutex, SYS_INFINITE);
    pChild = _FindChild(pState, sIdent);
    uint32_t ChildPort = pChild != nullptr ? pChild->PeerInfo.Port : 0;
    SYS_MUTEX_Unlock(pState->pListMutex);
    uint32_t Elapsed = SYS_GetTickMs() - Start;
    if (pChild != nullptr) {
      SOCKSTREAM* c = &pChild->Stream;
      SOCKSTREAM_WriteU32(c, ZELVO_CONN_SRV_CMD_APPLY_MAIN_PRESET_DATA);
      SOCKSTREAM_WriteU32(c, pState->PresetSize);
      SOCKSTREAM_Write(c, pConn->pPreset, pConn->pPreset != nullptr ? pState->PresetSize : 0);
      SOCKSTREAM_Flush(c);
      uint32_t Answer = 0;
      int Left = Elapsed >= DLLSRV_CHILD_WAIT_MS ? 0 : (int)(DLLSRV_CHILD_WAIT_MS - Elapsed);
      if (SOCKSTREAM_ReadTimeout(c, &Answer, 4, Left) == 0 && (int32_t)Answer >= 0) {
        Status = (int32_t)Answer;
        Port = ChildPort;
        pChild->hProcess = hProcess;  /* its watcher waits for the process */
        hProcess = nullptr;
        break;
      }
      Elapsed = SYS_GetTickMs() - Start;
    }
    if (Elapsed >= DLLSRV_CHILD_WAIT_MS) {
      OUT_Error("DLLSRV:   C%X: %s", Sock, "Timeout while waiting for child server to boot");
      break;
    }
  }
  if (Status < 0) {
    SYS_PROCESS_Kill(hProcess);
    Port = 0;
  } else if (Master) {
    OUT_PrintLine("Forked child server for probe '%s'", acPrintable);
    OUT_PrintLine("Client process '%s' forwarded to child server", pConn->PeerInfo.acProc);
  }
  _Answer(pConn, Status, Port);
  return 0;
}

int DLLSRV_OpenBackChannel(DLLSRV_CONTEXT* pState, uint32_t Port) {
  (void)pState;
  SYS_SOCKET_CONNECT_INFO Ci = {};
  Ci.Addr = 0x7F000001;
  Ci.Port = Port;
  Ci.TotalMs = 1000;
  Ci.RetryMs = 0;
  if (SYS_SOCKET_ConnectRetry(&Ci) != 0) {
    OUT_Error("DLLSRV: %s", "Failed to open backchannel connection to master server");
    return -1;
  }
  return DLLSRV_AddConnection(Ci.Socket, 1);
}

void DLLSRV_WatchChild(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  for (;;) {
    SYS_MUTEX_Lock(pState->pApiMutex, SYS_INFINITE);
    SOCKSTREAM_WriteU32(&pConn->Stream, ZELVO_CONN_SRV_CMD_GET_FEATURE_STRING);
    SOCKSTREAM_Flush(&pConn->Stream);
    CONNSRV_PEER_INFO Child;
    int r = CONNSRV_ReadFeatureString(&pConn->Stream, &Child, nullptr, nullptr, -1, 0);
    SYS_MUTEX_Lock(pState->pListMutex, SYS_INFINITE);
    pConn->PeerInfo.PortCP = r == 0 ? Child.PortCP : 0;
    if (r != 0) {
      pConn->PeerInfo.Port = 0;  /* gone: no client is forwarded to it any more */
    }
    SYS_EVENT_Set(pState->hListChanged);
    SYS_MUTEX_Unlock(pState->pListMutex);
    SYS_MUTEX_Unlock(pState->pApiMutex);
    if (r != 0) {
      break;  /* the child went away */
    }
    SYS_Sleep(1000);
  }
  SYS_MUTEX_Lock(pState->pApiMutex, SYS_INFINITE);
  SYS_HANDLE hProcess = pConn->hProcess;
  pConn->hProcess = nullptr;
  SYS_MUTEX_Unlock(pState->pApiMutex);
  if (hProcess != nullptr) {
    uint32_t ExitCode = 0;
    SYS_PROCESS_Wait(hProcess, &ExitCode);
  }
  if (pState->Config.Mode == DLLSRV_MODE_MASTER) {
    char acIdent[DLLSRV_IDENT_SIZE];
    OUT_PrintLine("Child server '%s' terminated",
                  DLLSRV_PrintableIdent(pConn->PeerInfo.HostIF, pConn->PeerInfo.acIdent, acIdent, sizeof(acIdent)));
  }
}
