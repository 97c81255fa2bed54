/*
 * GDB: the GDB remote serial protocol side of the server: the server and
 * connection threads, the client list, the framing of packets on a
 * connection and the packet handlers (dispatch, run control, breakpoints,
 * memory, registers, queries, threads). Every target access goes through
 * the target control layer (TGT.h).
 *
 *   GDB_CONTEXT* pCtx = GDB_CreateContext(Socket);
 *   int n = GDB_ReceivePacket(pCtx, pCtx->acPacket, GDB_MAX_PACKET, -1);
 *   if (n >= 0) { GDB_DispatchPacket(pCtx, pCtx->acPacket, (uint32_t)n); }
 *   GDB_FreeContext(pCtx);
 *
 * A connection's context is used by its own thread only, except the
 * background state (guarded by the named mutex) and the socket, on which
 * the background thread writes its keep-alive bytes during long operations
 * and which the server shuts down (never closes) to end the connection.
 */
#ifndef GDB_H
#define GDB_H

#include <stdint.h>

#include "GDBSRV.h"
#include "REGTAB.h"
#include "SYS.h"
#include "SYS_SOCKET.h"

#ifdef __cplusplus
#include <atomic>
#endif

#define GDB_MAX_PACKET        66561u   /* largest packet a connection takes, NUL included */
#define GDB_PACKET_SIZE       0x10000u /* the packet size announced in qSupported */
#define GDB_RX_CACHE_SIZE     2048u
#define GDB_TX_START_SIZE     32768u
#define GDB_FIXED_BUF_SIZE    1024u    /* memory transfers up to this size need no heap */
#define GDB_MAX_TRANSFER      0x8000000u /* longest memory read or write a packet may ask for */
#define GDB_THREAD_ID         0xDEADu  /* the one thread without an RTOS plug-in */
#define GDB_ACK_TIMEOUT_MS    5000u

/* GDB_ReceivePacket results besides the payload length. */
#define GDB_RX_ERROR   (-1)  /* connection error, oversize packet, bad arguments */
#define GDB_RX_BREAK   (-2)  /* break-in (0x03) between packets */
#define GDB_RX_TIMEOUT (-3)  /* nothing arrived within the time-out */

/* GDB_ReadCharTimeout results. */
#define GDB_RC_OK       0
#define GDB_RC_ERROR  (-1)
#define GDB_RC_TIMEOUT (-2)

/* Handler results: a packet that no handler took. */
#define GDB_NOT_HANDLED (-1)

/* Background states. */
#define GDB_BG_STOPPED  0
#define GDB_BG_IDLE     1
#define GDB_BG_LONG_OP  2
#define GDB_BG_STOP_REQ 3

/* Client kinds. */
#define GDB_CLIENT_GDB     0
#define GDB_CLIENT_TBIT    1  /* expects the ARM T bit (bit 5) in a Cortex-M xPSR */
#define GDB_CLIENT_XTGDB   2

#define GDB_BG_MUTEX_NAME "MutexBGHandleGDBCon"

/* What the acceptor hands to a new connection thread (freed by it). */
typedef struct GDB_INIT_CONTEXT {
  int32_t Socket;
  uint8_t abAddr[16];       /* peer address, IPv4 in the first 4 bytes (network order) */
  int32_t IsFirstConnection;
  uint8_t IsIPv6;
  uint32_t Slot;            /* client slot reserved by the acceptor */
} GDB_INIT_CONTEXT;

#ifdef __cplusplus
typedef struct GDB_CONTEXT {
  struct GDB_CONTEXT* pNext;         /* next connection in the client list */
  std::atomic<int32_t> Socket;       /* -1 once closed */
  uint8_t  abAddr[16];
  uint8_t  IsIPv6;
  char     acPacket[GDB_MAX_PACKET + 1];  /* last received packet, NUL-terminated */
  SYS_HANDLE hEvent;                 /* wakes the background thread */
  SYS_HANDLE hBGThread;              /* "GDBChildBGThread" */
  SYS_MUTEX* pBGLock;                /* the named mutex GDB_BG_MUTEX_NAME, held around a "-" */
  SYS_MUTEX* pBGStateLock;           /* in-process: background state changes and a send in progress */
  void*    pRTOSSymbols;             /* symbol list of the RTOS plug-in (RTOS_SYMBOLS*) */
  uint32_t NumRTOSSymbols;           /* records in the list */
  uint32_t RTOSSymbolIndex;          /* the symbol being asked for */
  uint8_t  RTOSSymbolMissing;        /* a mandatory symbol is missing: the lookup ends */
  uint32_t RTOSThread;               /* thread for register access ("Hg", stop replies) */
  uint8_t  RTOSReady;                /* every mandatory RTOS symbol known */
  std::atomic<uint8_t> BGState;      /* GDB_BG_* (written under pBGStateLock) */
  std::atomic<uint8_t> BGWaiting;    /* the background thread waits for a long operation */
  uint8_t  TargetTouched;            /* this connection set breakpoints or watchpoints */
  uint8_t  NoAckMode;
  uint8_t  DS5Mode;                  /* software breakpoints placed as 0xE7F001F0 writes */
  uint8_t  HwBreak;                  /* client announced "hwbreak+" */
  uint8_t  SwBreak;                  /* client announced "swbreak+" */
  uint8_t  ExtendedMode;             /* "!" received */
  uint32_t Killed;                   /* "k" received */
  uint32_t VKill;                    /* vKill received */
  uint32_t HaltPending;              /* break-in while the target was not running */
  uint32_t StopReplyDue;             /* a stop reply is due when the target halts */
  uint8_t  acRxCache[GDB_RX_CACHE_SIZE];  /* received, not yet consumed */
  uint32_t RxPos;                    /* read position in acRxCache */
  uint32_t RxCount;                  /* unread bytes from RxPos */
  uint32_t Slot;                     /* client slot 0-4 */
  void*    apTraceBuf[2];            /* result buffers of the trace queries */
  uint32_t TraceBufSize;
  const char* pCurPacket;            /* packet being dispatched */
  uint32_t CurPacketLen;
  char*    pTxBuf;                   /* send buffer: '$', payload, '#', checksum, NUL */
  uint32_t TxSize;
  uint8_t* pXferBuf;                 /* memory transfers above GDB_FIXED_BUF_SIZE (reused) */
  uint32_t XferSize;
  int32_t  ClientKind;               /* GDB_CLIENT_* */
  uint32_t SpillStart, SpillSize;    /* Xtensa */
  uint32_t IsFirstConnection;
  uint8_t  FromScript;               /* monitor commands come from a "-x"/"-xc" script */
  uint8_t  SemiFilesRefused;         /* semihosting's host-file refusal was logged for this peer */
  uint8_t  StopAsked;                /* a "?" was answered on this connection */
} GDB_CONTEXT;
#else
typedef struct GDB_CONTEXT GDB_CONTEXT;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Threads and listeners
 */
uint32_t GDB_ServerThread(void* pParam);          /* "GDBParentThread" */
uint32_t GDB_TargetVoltageThread(void* pParam);   /* "MainBGThread" of the console edition */
/* The body of "MainBGThread": a probe read once ReadEvery 200 ms passes went
 * by without one (every pass while the voltage is low); returns 0 when the
 * exit flag is set. */
uint32_t GDB_WatchTargetVoltage(uint32_t ReadEvery);
uint32_t GDB_IPv6AcceptThread(void* pParam);      /* the IPv6 acceptor */
/* Both listeners at GDBPort; 1 when the IPv4 one is open, else 0. */
int  GDB_OpenListeners(void);
/* Closes both listeners (any thread): a waiting acceptor wakes up. */
void GDB_CloseListeners(void);
/* One accept on the listener (0 IPv4, 1 IPv6) within the time-out: 0
 * (accepted, or nothing to accept), -1 (stop accepting). */
int  GDB_AcceptClient(int IPv6, int TimeoutMs);
/* Body of "GDBServerChildThread" (takes the record). */
uint32_t GDB_HandleConnection(void* pInit);
/* Number of connection threads still running. */
int  GDB_GetNumConnectionThreads(void);

/*********************************************************************
 * Connection context and client list
 */
/* A context for a connected socket (no thread, no client-list entry):
 * zeroed, send buffer allocated; null when out of memory. */
GDB_CONTEXT* GDB_CreateContext(int32_t Socket);
/* Frees the buffers and the context (the socket is not closed). */
void GDB_FreeContext(GDB_CONTEXT* pCtx);
/* The cleanup of a closing connection: remove its breakpoints and
 * watchpoints when it set any, reset its modes. */
void GDB_EndSession(GDB_CONTEXT* pCtx);

uint32_t GDB_ChildBGThread(void* pCtx);
void GDB_StopChildBGThread(GDB_CONTEXT* pCtx);
void GDB_SetBGState(GDB_CONTEXT* pCtx, int State);
void GDB_BeginLongOperation(GDB_CONTEXT* pCtx);
void GDB_EndLongOperation(GDB_CONTEXT* pCtx);

/* Reserves the first free client slot for a new connection (the acceptor,
 * under the list lock): the slot, or -1 when all are taken. */
int  GDB_ReserveClientSlot(const uint8_t* pAddr16, int IsIPv6);
void GDB_ReleaseClientSlot(uint32_t Slot);
void GDB_AddClient(GDB_CONTEXT* pCtx);     /* fills its reserved slot */
void GDB_RemoveClient(GDB_CONTEXT* pCtx);
void GDB_DisconnectAllClients(void);       /* shuts every client socket down */
int  GDB_LockClientList(void);             /* 0 locked, 1 failure */
void GDB_UnlockClientList(void);
int  GDB_GetNumConnections(void);
void GDB_CloseConnectionSocket(GDB_CONTEXT* pCtx);
/* Sends a text as one packet to the oldest connection; nothing without one. */
void GDB_SendToLastClient(const char* sText);
/* The connection served by the calling thread (null: none), set by the
 * connection thread for its packet loop. */
void GDB_SetThreadConnection(GDB_CONTEXT* pCtx);
/* A semihosting File-I/O request: to the connection whose thread polls
 * the halt, and to the oldest connection when no connection thread polls. */
void GDB_SendFileIORequest(const char* sText);
/* Whether semihosting may serve host files: 1 while the client it serves
 * (the connection whose thread polls the halt, else the oldest connection,
 * else the connection that ended last; the local user before any) is a
 * loopback peer. 0 for a remote peer, with the warning logged once per
 * connection. */
int  GDB_SemihostHostFilesAllowed(void);

/*********************************************************************
 * Framing
 */
int  GDB_ReceivePacket(GDB_CONTEXT* pCtx, char* pBuf, uint32_t BufSize, int TimeoutMs);
int  GDB_ReadChar(GDB_CONTEXT* pCtx);
int  GDB_ReadCharTimeout(GDB_CONTEXT* pCtx, int TimeoutMs, uint8_t* pChar);
int  GDB_SendRaw(int32_t Socket, const void* pData, uint32_t NumBytes);
int  GDB_SendRawData(GDB_CONTEXT* pCtx, const void* pData, uint32_t NumBytes);
/* Payload area (after '$') of a send buffer of at least n + 8 bytes; null
 * when it cannot be allocated. */
char* GDB_GetSendBuffer(GDB_CONTEXT* pCtx, uint32_t NumBytes);
int  GDB_SendPacketBuffer(GDB_CONTEXT* pCtx, uint32_t NumBytes);
int  GDB_SendPacket(GDB_CONTEXT* pCtx, const void* pData, uint32_t NumBytes);
int  GDB_SendPacketStr(GDB_CONTEXT* pCtx, const char* sText);
int  GDB_SendError(GDB_CONTEXT* pCtx, int Code);
int  GDB_SendEmpty(GDB_CONTEXT* pCtx);
int  GDB_SendOK(GDB_CONTEXT* pCtx);

/*********************************************************************
 * Packet handlers (text = the packet after its first character)
 */
/* Dispatches one packet of NumBytes (binary data may hold NULs). */
void GDB_DispatchPacket(GDB_CONTEXT* pCtx, const char* pPacket, uint32_t NumBytes);
void GDB_HandleContinue(GDB_CONTEXT* pCtx, const char* sAddr);
void GDB_HandleContinueSig(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleStep(GDB_CONTEXT* pCtx, const char* sAddr);
void GDB_HandleStepSig(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleBreakIn(GDB_CONTEXT* pCtx);
void GDB_ResetTarget(GDB_CONTEXT* pCtx);
void GDB_HandleBreakpoint(GDB_CONTEXT* pCtx, const char* sText, int Remove);
void GDB_HandleFReply(GDB_CONTEXT* pCtx, const char* sText);
void GDB_SendStopReply(GDB_CONTEXT* pCtx, int Fake);
/* The fake-halt mode of the monitor command "fake-halt" (off until set). */
int  GDB_IsFakeHalt(void);
void GDB_SetFakeHalt(int OnOff);

void GDB_HandleReadMem(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleReadMemBinary(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleWriteMem(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleWriteMemBinary(GDB_CONTEXT* pCtx, const char* sText, uint32_t NumBytes);
void GDB_HandleReadReg(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleReadAllRegs(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleWriteReg(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleWriteAllRegs(GDB_CONTEXT* pCtx, const char* sText);

/* "q" (GDB_NOT_HANDLED without handler) and "Q" packets. */
int  GDB_HandleQuery(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleSet(GDB_CONTEXT* pCtx, const char* sText);
/* qRcmd: the console edition's entry (the GUI edition has its own). */
void GDB_HandleRcmd(GDB_CONTEXT* pCtx, const char* sHex);
void GDB_HandleMonitorPacket(GDB_CONTEXT* pCtx, const char* sHex);
/* Runs a monitor command: its result, -1 when there is no such command. */
int  GDB_HandleMonitorCommand(GDB_CONTEXT* pCtx, const char* sCmd, char* sOut, uint32_t OutSize);

/* The maker's extension queries (text after the query name); each replies. */
void GDB_HandleKovrenSWO(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleKovrenRawTrace(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleKovrenSTrace(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleKovrenSTraceStats(GDB_CONTEXT* pCtx);  /* the unframed request being dispatched */
void GDB_HandleKovrenProbe(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleKovrenProbeInfo(GDB_CONTEXT* pCtx);
void GDB_HandleKovrenDisassemble(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleKovrenHSS(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleDummyRead(GDB_CONTEXT* pCtx, const char* sText, int Binary);
void GDB_HandleDummyWrite(GDB_CONTEXT* pCtx, const char* sText, int Binary);

/* xt-gdb: an instruction of a TIE register sequence. */
#define GDB_XT_INST_BYTES 16u
#define GDB_XT_MAX_INST   32u  /* instructions of one packet */
typedef struct GDB_XT_INST {
  uint8_t  ab[GDB_XT_INST_BYTES];
  uint32_t Len;              /* 1 to GDB_XT_INST_BYTES */
} GDB_XT_INST;
/* The "qxt"/"Qxt" tables on the text after those three characters: 0 when
 * a row took it (and replied), 1 when it is no xt-gdb packet. */
int  GDB_XtQuery(GDB_CONTEXT* pCtx, const char* sText);
int  GDB_XtSet(GDB_CONTEXT* pCtx, const char* sText);
/* A word of letters (at most WordSize - 1) at the cursor: its length. */
uint32_t GDB_XtReadWord(const char** ppCursor, char* sWord, uint32_t WordSize);
/* The instruction list ":<n>:<b>:<b>..." repeated: the count, or 0 after an error line. */
uint32_t GDB_XtParseInstructions(const char** ppCursor, GDB_XT_INST* paInst, uint32_t MaxInst);
/* A "qxtn..." on an Xtensa core: the connection becomes an xt-gdb one. */
void GDB_XtRecognizeClient(GDB_CONTEXT* pCtx);

void GDB_HandleSymbol(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleThreadAlive(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleSetThread(GDB_CONTEXT* pCtx, const char* sText);
void GDB_HandleThreadList(GDB_CONTEXT* pCtx);
void GDB_HandleThreadExtraInfo(GDB_CONTEXT* pCtx, const char* sText);
/* qC: "QC<id>" of the plug-in's current thread when ready, else the empty reply. */
int  GDB_HandleCurrentThread(GDB_CONTEXT* pCtx);
/* With an RTOS plug-in ready: refresh its thread list and make its current
 * thread the connection's thread (stop replies); nothing otherwise. */
void GDB_RefreshThreads(GDB_CONTEXT* pCtx, int TakeCurrent);
/* A register of the connection's RTOS thread through the plug-in: 0 and
 * Info.Size bytes in target order, or -1 when the plug-in is not used for it. */
int  GDB_RTOSReadReg(const REGTAB_GREG* pInfo, uint8_t* pBuf, uint32_t BufSize, uint32_t ThreadId);
/* Writes one through the plug-in: its result, or -1 when not used. */
int  GDB_RTOSWriteReg(const REGTAB_GREG* pInfo, const uint8_t* pData, uint32_t Size, uint32_t ThreadId);

/*********************************************************************
 * Helpers of the handlers
 */
/* Hex number of at most 16 digits at the cursor (no blanks): 0 and the
 * cursor behind it, or -1 (no digit, or more than 64 bits). */
int  GDB_ParseHex64(const char** ppCursor, uint64_t* pValue);
/* 1 when console or log output is on (so a message is worth formatting). */
int  GDB_IsOutputOn(void);

#ifdef __cplusplus
}
#endif

#endif
