/*
 * DLLSRV: the connection server's sessions. A server listens on 127.0.0.1,
 * gives every connection a thread of its own and runs each command of each
 * connection under one API mutex, with the library switched to that
 * client's state around it (its preset data in a master, its hooks in a
 * child) and the library's callbacks forwarded to it. A master (19700)
 * forwards clients to child servers, one process per probe, which it
 * starts, hands the client's preset data and watches over their back
 * channel; a child opens its probe and serves the clients of that probe.
 *
 *   DLLSRV_CONFIG Config = {DLLSRV_MODE_MASTER, CONNSRV_PORT_MASTER, CONNSRV_HOSTIF_USB, ""};
 *   DLLSRV_SetApiTable(DLLSRV_GetApiTable(), ZELVO_CONN_SRV_CMD_NUM_API_CALLS);
 *   if (DLLSRV_Init(&Config) != 0) { ...another server already runs... }
 *
 * Only peers of the server's own user (or root) are served; any other is
 * closed before a byte is sent.
 */
#ifndef DLLSRV_H
#define DLLSRV_H

#include <stdint.h>

#include "CONNSRV_PROTOCOL.h"
#include "SOCKSTREAM.h"
#include "SYS.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DLLSRV_MODE_MASTER 1u
#define DLLSRV_MODE_CHILD  2u

#define DLLSRV_IDENT_SIZE        768u   /* identification text with its NUL */
#define DLLSRV_CHILD_WAIT_MS     5000u  /* a started child must be up within this */
#define DLLSRV_CHILD_ARGS_SIZE   1536u  /* the argument text of a child, NUL included */
#define DLLSRV_MAX_SCRATCH       (64u << 20)  /* the most scratch space one request may ask for */

/* Environment of a child: its IPTunnel identification (read and removed at
 * start, so it never shows in a command line), and a file its output is
 * appended to instead of /dev/null (a test aid). */
#define DLLSRV_ENV_IDENT        "ZELVO_CONNSRV_IDENT"
#define DLLSRV_ENV_CHILD_OUTPUT "ZELVO_CONNSRV_CHILD_OUTPUT"

/* The start configuration (filled from the command line). */
typedef struct DLLSRV_CONFIG {
  uint32_t Mode;                        /* DLLSRV_MODE_* */
  uint32_t Port;                        /* 19700 for a master, 0 (the system picks) for a child */
  uint32_t HostIF;                      /* CONNSRV_HOSTIF_* of the identification */
  char     acIdent[DLLSRV_IDENT_SIZE];  /* the probe's USB serial number, host or tunnel identification */
} DLLSRV_CONFIG;

/* One connection (allocation tag "CONN_INFO"). The stream comes first. */
typedef struct CONN_INFO {
  SOCKSTREAM        Stream;         /* the connection's stream */
  struct CONN_INFO* pPrev;          /* in the connection list (list mutex) */
  struct CONN_INFO* pNext;
  uint8_t*          pPreset;        /* master: this client's copy of the library's main preset data */
  uint8_t*          pScratch;       /* DLLSRV_GetScratchBuffer */
  uint32_t          ScratchCap;
  SYS_HANDLE        hProcess;       /* master: the child process whose back channel this is, or null */
  uint8_t           HookUnsecure;   /* the unsecure-dialog hook is wanted (row 363) */
  uint8_t           HookProgress;   /* the flash-progress callback is wanted (row 209) */
  uint8_t           HookIDCode;     /* the unlock-IDCODE dialog hook is wanted (row 365) */
  uint8_t           IsBackChannel;  /* child: the connection it opened to its master */
  uint32_t          LockHeld;       /* ZELVO_Lock calls not unlocked yet (the lock-held flag: not 0) */
  const struct DLLSRV_API_CALL* pCall;  /* the API row of the running command */
  CONNSRV_PEER_INFO PeerInfo;       /* the peer's connection-info string (list mutex) */
  uint8_t           abRecv[SOCKSTREAM_BUFFER_SIZE];
  uint8_t           abSend[SOCKSTREAM_BUFFER_SIZE];
} CONN_INFO;

typedef int  DLLSRV_ENTRY_NO_ARGS_FUNC(void);
typedef int  DLLSRV_ENTRY_PRESET_GET_FUNC(void* pBuf, uint32_t BufSize);
typedef int  DLLSRV_ENTRY_PRESET_SET_FUNC(const void* pData, uint32_t Size);
typedef int  DLLSRV_ENTRY_APP_TYPE_FUNC(uint32_t AppType);

/* The server state, one per process. */
typedef struct DLLSRV_CONTEXT {
  DLLSRV_CONFIG Config;             /* Port: the port actually bound */
  DLLSRV_ENTRY_PRESET_GET_FUNC* pfGetPreset;   /* entry 82 */
  DLLSRV_ENTRY_PRESET_SET_FUNC* pfSetPreset;   /* entry 83 */
  DLLSRV_ENTRY_APP_TYPE_FUNC*   pfSetAppType;  /* entry 89 */
  DLLSRV_ENTRY_NO_ARGS_FUNC*    pfLockNoLog;   /* entry 90 */
  DLLSRV_ENTRY_NO_ARGS_FUNC*    pfUnlockNoLog; /* entry 91 */
  CONN_INFO*  pConnList;            /* head of the connection list (list mutex) */
  SYS_HANDLE  hServerThread;        /* "DLL server" */
  SYS_HANDLE  hServerEnded;         /* auto-reset: the server thread ended */
  SYS_HANDLE  hConnEnded;           /* auto-reset: a connection thread ended */
  SYS_HANDLE  hListChanged;         /* auto-reset: the connection list or a peer record changed */
  SYS_MUTEX*  pListMutex;           /* the list and the peer records in it */
  SYS_MUTEX*  pApiMutex;            /* held while any command runs (recursive) */
  SYS_SOCKET  Listener;             /* -1 when none */
  int         ProbeOpen;            /* this server opened its probe (DLLSRV_OpenProbe) */
  uint8_t*    pRefPreset;           /* master: the library's preset data at start ("RefMAINPresetData") */
  uint32_t    PresetSize;           /* bytes of every preset copy */
  uint32_t    PortCP;               /* what extra entry 84 answered after the probe was opened */
} DLLSRV_CONTEXT;

/* A command handler: 0 when answered, -1 when the connection must end
 * (then nothing of a reply has been written). */
typedef int DLLSRV_API_HANDLER(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);

/* One row of the API call table: row N serves command 1000 + N. */
typedef struct DLLSRV_API_CALL {
  DLLSRV_API_HANDLER* pfHandler;  /* null: no such command (answered as unknown) */
  const char*         sCmdName;   /* "ZELVO_CONN_SRV_CMD_API_CALL_..." */
  const char*         sApiName;   /* "ZELVO_Open" */
  const void*         pRow;       /* the row's description for the handler (apicalls), or null */
} DLLSRV_API_CALL;

/* An entry of DLLSRV_GetConnectionList (800 bytes). */
typedef struct DLLSRV_CONN_ENTRY {
  uint32_t Socket;
  uint32_t ConnType;
  uint32_t VerMajor, VerMinor, VerRevision;
  union {
    char acProc[128];           /* ConnType 1: the client's program name */
    struct {
      uint32_t Port;            /* ConnType 3: the child server */
      uint32_t PortCP;
      uint32_t HostIF;
      char     acIdent[DLLSRV_IDENT_SIZE];
    } Child;
  } u;
} DLLSRV_CONN_ENTRY;

/* The table the command loop dispatches API commands by (NumRows rows from
 * command 1000 on); set once before DLLSRV_Init. */
void DLLSRV_SetApiTable(const DLLSRV_API_CALL* paTable, uint32_t NumRows);

/* Starts the server: 0, or -1 after printing the cause (torn down again). */
int  DLLSRV_Init(const DLLSRV_CONFIG* pConfig);
/* The process's server state. */
DLLSRV_CONTEXT* DLLSRV_GetContext(void);
/* Closes the listener and every connection's socket (ends accepting and
 * every connection thread). */
void DLLSRV_CloseSockets(void);
/* Waits for the threads to end, then frees the state (after CloseSockets). */
void DLLSRV_Exit(void);

/* Up to Capacity entries of the connections; returns how many there are. */
int  DLLSRV_GetConnectionList(DLLSRV_CONN_ENTRY* paEntry, uint32_t Capacity);
/* Connections whose peer is of that ConnType; the caller holds the list mutex. */
int  DLLSRV_CountConnections(uint32_t ConnType);

/* Opens the configured probe: 0, or -1 with the error text in *psError
 * (a text of the library or of this module; null on success). */
int  DLLSRV_OpenProbe(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, const char** psError);
/* Hands the probe library the list of client programs of this child. */
void DLLSRV_NotifyClients(void);

/* The client lock (rows 110 and 111). While a connection holds the
 * library's lock it also keeps the API mutex between its commands, so the
 * other connections wait for it outside the library instead of inside it
 * (where they would hold the API mutex the lock holder needs). Take: after
 * ZELVO_Lock; drop: before ZELVO_Unlock (nothing when none is held). */
void DLLSRV_TakeClientLock(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
void DLLSRV_DropClientLock(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
/* A connection that ends holding the lock: the warning, then ZELVO_Unlock
 * for every lock it took. */
void DLLSRV_ReleaseClientLock(CONN_INFO* pConn);

/* The forwarder of script-compiler output (callback code 8) and the
 * allocation function that goes with it (a plain heap block), for the
 * compile call. */
void  DLLSRV_ForwardCompilerOutput(const char* sText);
void* DLLSRV_AllocPlainBlock(uint32_t NumBytes);

/* The connection's scratch buffer with at least Size bytes (its old
 * contents are not kept when it grows, in 4096-byte steps); Size 0 gives
 * the buffer the connection has, which is null on a fresh connection.
 * Null when it cannot be had. */
void* DLLSRV_GetScratchBuffer(CONN_INFO* pConn, uint32_t Size);

/* Server commands (0, 1, 2). */
int  RequestChildServer(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
int  ApplyPresetData(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
int  GetFeatureString(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);

/* The identification as the server prints it: an IPTunnel identification
 * "<ident>:<password>:<server>:<port>" as "<ident>:***:<server>:<port>",
 * any other unchanged. Into sBuf (bounded); returns sBuf. */
const char* DLLSRV_PrintableIdent(uint32_t HostIF, const char* sIdent, char* sBuf, uint32_t BufSize);

#ifdef __cplusplus
}
#endif

#endif
