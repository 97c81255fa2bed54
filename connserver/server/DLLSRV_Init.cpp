/*
 * The server's life: start (events, mutexes, listener, the library's entry
 * points, the preset size, registration, the "DLL server" thread and, in a
 * child, the back channel), the registration with the probe library, and
 * the teardown of a failed start. The state is one record per process.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"

#include <cstring>
#include <mutex>

namespace {

// One record holds the server state and outlives each start and stop. DLLSRV_Init clears and fills
// it, the connection threads work on it, and DLLSRV_Exit clears it again after those threads have
// ended.
DLLSRV_CONTEXT _State;
std::once_flag _TitleOnce;
PROGINFO_TITLES _Titles;

// Stands in as the handler where the library wants one but its text is to go nowhere.
void _Ignore(const char* sText) { (void)sText; }

/* The library's entry points the server needs: the name of each in its message. */
struct ENTRY {
  // The number ZELVO_GetpFunc is asked for.
  uint32_t    Num;
  // The complete error text for a missing entry, not just the entry's name.
  const char* sName;
  // Address of the context's function pointer that receives the entry.
  void**      ppf;
};

// Declared ahead because DLLSRV_Init passes it to SYS_THREAD_Create before the definition at the
// end.
uint32_t DLLSRV_ServerThread(void* pParam);

}  // namespace

DLLSRV_CONTEXT* DLLSRV_GetContext(void) { return &_State; }

// The title is built on first use. Connection threads can ask for it at the same time, so
// call_once lets one build it while the others wait; the returned pointer stays valid because
// _Titles is static.
const char* DLLSRV_GetTitle(void) {
  std::call_once(_TitleOnce, [] { PROGINFO_BuildTitles(&_Titles, "Zelvo Connection Server"); });
  return _Titles.acFullName;
}

// Needs pfSetAppType, so DLLSRV_Init must have resolved its entry table first. A return of -2 can
// come after some steps were already done, and these stay in effect. DLLSRV_Init ignores the
// result, while DLLSRV_OpenProbe runs the registration again and reports a failure to its caller.
int DLLSRV_RegisterWithProbeLib(DLLSRV_CONTEXT* pState) {
  auto pfMode = reinterpret_cast<ZELVO_ENTRY_SET_CONN_SRV_MODE*>(ZELVO_GetpFunc(81));
  if (pfMode == nullptr || pState->pfSetAppType == nullptr) {
    return -2;
  }
  pfMode(pState->Config.Mode == DLLSRV_MODE_MASTER ? 1 : 2);
  pState->pfSetAppType(CONNSRV_APP_TYPE_SELF);
  auto pfOutput = reinterpret_cast<ZELVO_ENTRY_SET_CONN_SRV_OUTPUT*>(ZELVO_GetpFunc(85));
  if (pfOutput == nullptr) {
    return -2;
  }
  DLLSRV_RegisterOutputForwarders(pfOutput);
  VEZOREVI_SetErrorOutHandler(_Ignore);  /* errors and warnings reach the client through entry 85 only */
  VEZOREVI_SetWarnOutHandler(_Ignore);
  auto pfText = reinterpret_cast<ZELVO_ENTRY_SET_CONN_SRV_TEXT_HOOK*>(ZELVO_GetpFunc(87));
  if (pfText == nullptr) {
    return -2;
  }
  DLLSRV_RegisterTextForwarder(pfText);
  VEZOREVI_EnableLog(_Ignore);
  return 0;
}

// Each step runs only while sError is null, so the first failure skips the rest and ends in the
// common teardown. The configuration is copied, so later changes to the caller's record have no
// effect.
int DLLSRV_Init(const DLLSRV_CONFIG* pConfig) {
  DLLSRV_CONTEXT* s = &_State;
  memset(s, 0, sizeof(*s));
  // After the memset the field is 0, which DLLSRV_CloseSockets would take for an open socket; -1
  // means none.
  s->Listener = -1;
  s->Config = *pConfig;
  // The copied text may fill its array to the end, so a terminator is forced.
  s->Config.acIdent[sizeof(s->Config.acIdent) - 1] = '\0';
  s->hServerEnded = SYS_EVENT_Create(0, 0);
  s->hConnEnded = SYS_EVENT_Create(0, 0);
  s->hListChanged = SYS_EVENT_Create(0, 0);
  s->pListMutex = SYS_MUTEX_Create(nullptr);
  s->pApiMutex = SYS_MUTEX_Create(nullptr);
  const char* sError = nullptr;
  // In this chain a later step is tried only when the earlier ones succeeded.
  if (s->hServerEnded == nullptr || s->hConnEnded == nullptr || s->hListChanged == nullptr ||
      s->pListMutex == nullptr || s->pApiMutex == nullptr) {
    sError = "DLLSRV: Failed to create the server's events and locks";
  } else if ((s->Listener = SYS_SOCKET_Create()) < 0) {
    sError = "DLLSRV: Failed to allocate listener socket";
  } else if (SYS_SOCKET_Listen(s->Listener, 0x7F000001, (int)s->Config.Port, 10) != 0) {
    sError = "DLLSRV: Failed to put socket into listening state";
  } else if (s->Config.Port == 0) {
    // With port 0 the system picks a free port. It is read back because the connection-info string
    // reports Config.Port to every peer.
    int Port = 0;
    if (SYS_SOCKET_GetLocalAddr(s->Listener, nullptr, &Port) != 0) {
      sError = "DLLSRV: Failed to put socket into listening state";
    }
    s->Config.Port = (uint32_t)Port;
  }
  const ENTRY aEntry[] = {
      {82, "DLLSRV: Failed to load ZELVO_IFUNC_GET_MAIN_PRESET_DATA entry point (DLL too old?)",
       reinterpret_cast<void**>(&s->pfGetPreset)},
      {83, "DLLSRV: Failed to load ZELVO_IFUNC_SET_MAIN_PRESET_DATA entry point (DLL too old?)",
       reinterpret_cast<void**>(&s->pfSetPreset)},
      {89, "DLLSRV: Failed to load ZELVO_IFUNC_SET_HOST_APP_TYPE entry point (DLL too old?)",
       reinterpret_cast<void**>(&s->pfSetAppType)},
      {90, "DLLSRV: Failed to load ZELVO_FUNC_CONN_SRV_LOCK_NO_LOG entry point (DLL too old?)",
       reinterpret_cast<void**>(&s->pfLockNoLog)},
      {91, "DLLSRV: Failed to load ZELVO_FUNC_CONN_SRV_UNLOCK_NO_LOG entry point (DLL too old?)",
       reinterpret_cast<void**>(&s->pfUnlockNoLog)},
  };
  for (const ENTRY& e : aEntry) {
    // The null test comes first, so after one missing entry no further one is looked up and the
    // remaining pointers stay null.
    if (sError == nullptr && (*e.ppf = ZELVO_GetpFunc(e.Num)) == nullptr) {
      sError = e.sName;
    }
  }
  if (sError == nullptr) {
    uint8_t b = 0;
    int Size = s->pfGetPreset(&b, 1);  /* a one-byte buffer: the size it needs */
    // A zero or negative answer becomes 0, and a master then keeps no reference copy.
    s->PresetSize = Size > 0 ? (uint32_t)Size : 0;
    if (s->Config.Mode == DLLSRV_MODE_MASTER && s->PresetSize > 0) {
      s->pRefPreset = static_cast<uint8_t*>(SYS_MEM_Alloc(s->PresetSize, "RefMAINPresetData"));
      if (s->pRefPreset == nullptr) {
        OUT_Error("DLLSRV: Internal error: Failed to allocate %u bytes for <MAIN_Preset> reference stream",
                  s->PresetSize);
        sError = "";
      } else {
        s->pfGetPreset(s->pRefPreset, s->PresetSize);  /* the library's preset data as it is at start */
      }
    }
  }
  if (sError == nullptr) {
    // Must follow the entry loop, which sets pfSetAppType, and comes before the thread that lets
    // connections in.
    DLLSRV_RegisterWithProbeLib(s);  /* a missing entry shows when a probe is opened */
    s->hServerThread = SYS_THREAD_Create(DLLSRV_ServerThread, s, nullptr, "DLL server", 0);
    if (s->hServerThread == nullptr) {
      sError = "DLLSRV: Failed to start the server thread";
    }
  }
  // Comes last, since the connection it adds gets a thread that uses the state filled above.
  if (sError == nullptr && s->Config.Mode == DLLSRV_MODE_CHILD && DLLSRV_OpenBackChannel(s, CONNSRV_PORT_MASTER) != 0) {
    sError = "";  /* printed by the back channel */
  }
  if (sError != nullptr) {
    // An error with no text still fails the start; it only means that the message was printed
    // where the failure arose.
    if (sError[0] != '\0') {
      OUT_ErrorText(sError);
    }
    // The sockets must be closed first: DLLSRV_Exit waits without limit for the server thread,
    // which leaves its accept loop only when the listener fails.
    DLLSRV_CloseSockets();
    DLLSRV_Exit();
    return -1;
  }
  return 0;
}

// Only wakes the threads by closing their sockets; waiting for them and releasing the state is
// left to DLLSRV_Exit. Accepting is stopped before the listener closes, so that the accept loop
// takes the failure as its end.
void DLLSRV_CloseSockets(void) {
  DLLSRV_CONTEXT* s = &_State;
  DLLSRV_StopAccepting();
  SYS_SOCKET Listener = s->Listener;
  if (Listener >= 0) {
    SYS_SOCKET_Close(Listener);  /* ends the accept of the server thread */
  }
  if (s->pListMutex != nullptr) {
    // Records are unlinked under this mutex, so none can vanish during the walk.
    SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
    for (CONN_INFO* p = s->pConnList; p != nullptr; p = p->pNext) {
      SYS_SOCKET_Close(p->Stream.Socket);  /* ends that connection's thread */
    }
    SYS_MUTEX_Unlock(s->pListMutex);
  }
}

// Call DLLSRV_CloseSockets first, or the waits here may not end. The order is server thread,
// connection threads, probe, then locks and memory, so that nothing is released while a thread may
// still use it.
void DLLSRV_Exit(void) {
  DLLSRV_CONTEXT* s = &_State;
  if (s->hServerThread != nullptr) {
    SYS_EVENT_Wait(s->hServerEnded, SYS_INFINITE);
    SYS_CloseHandle(s->hServerThread);
    s->hServerThread = nullptr;
  }
  SYS_CloseHandle(s->hServerEnded);
  for (;;) {
    SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
    // An empty list is not enough: a thread unlinks its record before it is finished, so the
    // thread count must be zero too.
    bool Empty = s->pConnList == nullptr && DLLSRV_CountConnectionThreads() == 0;
    SYS_MUTEX_Unlock(s->pListMutex);
    if (Empty || s->pListMutex == nullptr) {
      break;
    }
    // The wait is bounded, so both conditions are checked again even without a signal.
    SYS_EVENT_Wait(s->hConnEnded, 1);
  }
  SYS_CloseHandle(s->hConnEnded);
  // Only a child closes the probe. A null pfGetPreset means the start failed before the library's
  // first entry was resolved, so the library is not asked.
  if (s->Config.Mode == DLLSRV_MODE_CHILD && s->pfGetPreset != nullptr && ZELVO_IsOpen() != 0) {
    ZELVO_Close();
  }
  SYS_MUTEX_Delete(&s->pApiMutex);
  SYS_MUTEX_Delete(&s->pListMutex);
  s->Listener = -1;
  SYS_MEM_Free(s->pRefPreset);
  SYS_CloseHandle(s->hListChanged);
  memset(s, 0, sizeof(*s));
  s->Listener = -1;
}

namespace {

/* "DLL server": accepts connections until the listener is closed. */
uint32_t DLLSRV_ServerThread(void* pParam) {
  DLLSRV_CONTEXT* s = static_cast<DLLSRV_CONTEXT*>(pParam);
  DLLSRV_AcceptLoop(s->Listener);
  // The last use of the state by this thread; after it DLLSRV_Exit may go on with the teardown.
  SYS_EVENT_Set(s->hServerEnded);
  return 0;
}

}  // namespace
