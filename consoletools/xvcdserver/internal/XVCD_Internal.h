/* What the files of ZelvoXVCDServer share: the server record, the client
 * context, the command parse and the program's steps. */
#ifndef XVCD_INTERNAL_H
#define XVCD_INTERNAL_H

#include <atomic>
#include <stdint.h>

#include "SYS.h"
#include "SYS_SOCKET.h"
#include "XVCD.h"

#define XVCD_BUFFER_SIZE 8192  /* receive and reply buffer of a connection */
#define XVCD_MAX_NAME_LEN 15   /* longest command name */
#define XVCD_SEND_LIMIT_MS 5000 /* a reply that cannot leave within this ends the connection */

/* The one client slot: only the thread that holds it serves XVC. */
typedef struct XVCD_CLIENT_SLOT {
  int      InUse;
  uint32_t PeerAddr;  /* IPv4, host order */
  int      PeerPort;
} XVCD_CLIENT_SLOT;

/* The server record (one per process). The mutex guards NumConnections
 * and the slot; the stop flag is read without it. */
typedef struct XVCD_SERVER {
  SYS_SOCKET        Listener;       /* -1 when none */
  int               Port;
  int               Started;
  std::atomic<int>  Stop;           /* nothing in the program sets it */
  int               NumConnections; /* live client threads */
  XVCD_HOOKS        Hooks;
  SYS_MUTEX*        pMutex;
  XVCD_CLIENT_SLOT  Slot;
} XVCD_SERVER;

XVCD_SERVER* XVCD_Server(void);

/* One connection. */
typedef struct CLIENT_CONTEXT {
  SYS_SOCKET Socket;
  uint8_t    abRx[XVCD_BUFFER_SIZE];     /* received bytes, NumRx of them not consumed yet */
  uint8_t    abReply[XVCD_BUFFER_SIZE];
  int        NumRx;
} CLIENT_CONTEXT;

/* The client thread's routine; its parameter is the accepted socket. */
uint32_t XVCD_ClientThread(void* pParam);

/* Parses one command at the start of pData (NumBytes received bytes):
 * XVCD_PARSE_ERROR, or the number of bytes it consumed (0: incomplete or
 * not a command, nothing consumed) with the reply in pReply (*pReplyLen
 * bytes, 0 for none). */
#define XVCD_PARSE_ERROR (-1)
int XVCD_ParseCommand(const XVCD_HOOKS* pHooks, const uint8_t* pData, int NumBytes, uint8_t* pReply, int ReplySize,
                      int* pReplyLen);

/* The program's options: port and probe selection. */
#define XVCD_SELECT_NONE 0
#define XVCD_SELECT_USB_SN 1
#define XVCD_SELECT_USB_NICKNAME 2
#define XVCD_SELECT_IP 3
typedef struct XVCD_SETTINGS {
  int  Port;
  int  SelectKind;        /* XVCD_SELECT_* */
  char acSelect[256];     /* the value given on the command line */
} XVCD_SETTINGS;

/* Step 4 of the start: 0, or -1 after its message and the usage line. */
int XVCD_ParseOptions(int argc, char** argv, XVCD_SETTINGS* pSettings);
/* Selects the probe, opens it and prints its report, checks the target
 * voltage and selects JTAG: 0, or -1 after the failure's message (the
 * probe closed again when it had been opened). */
int XVCD_ConnectAndReport(const XVCD_SETTINGS* pSettings);

#endif
