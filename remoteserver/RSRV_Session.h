/*
 * RSRV_Session: the record of one client connection of the remote server,
 * and the write-stream tracker that works on it. Up to four clients share
 * one probe and each sets the probe's interface speed with a firmware
 * command hidden in the bytes it writes; the tracker cuts each client's
 * write stream into firmware commands and remembers the last speed the
 * client set, so that the session can give the probe that speed again when
 * the client takes the probe lock.
 *
 *   RSRV_SESSION* p = allocated zeroed by the accepting code;
 *   RSRV_TrackWrite(p, pBytes, n);   // before the bytes are written to the probe
 *
 * Tracking never alters or blocks the stream: it only reads the bytes. A
 * command it cannot follow stops it for the session (state
 * RSRV_TRACK_STOPPED) with the unknown-command warning, shown once through
 * RSRV_ShowWarning; the bytes still go to the probe unchanged.
 */
#ifndef RSRV_SESSION_H
#define RSRV_SESSION_H

#include "SYS_SOCKET.h"

#include <stdint.h>

#include <atomic>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RSRV_SESSION RSRV_SESSION;

/* The session's transport (plain or encrypted). Send: the count sent, -2
 * would block, -1 another error. Receive: exactly NumBytes, 0 when they all
 * arrived, 1 on failure or a stop request. */
typedef int RSRV_SEND_FUNC(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes);
typedef int RSRV_RECV_FUNC(RSRV_SESSION* pSession, void* pData, uint32_t NumBytes);

#define RSRV_HOLD_SIZE 262144u  /* holding buffer of an incomplete command head */
#define RSRV_FIRST_COMMAND_MS 10000u  /* a connection silent this long after its greeting is closed */

#define RSRV_TRACK_ON      0u  /* tracker states: following the stream */
#define RSRV_TRACK_PAUSED  1u  /* until the client's next unlock command */
#define RSRV_TRACK_STOPPED 2u  /* for the rest of the session */

#define RSRV_LENGTH_MORE (-1)  /* RSRV_GetCmdLength: more bytes are needed */

/* One client connection, allocated zeroed by whoever accepts it and freed by
 * the same code once the client thread has finished. The lock depth and the
 * tracker's fields belong to the client thread; the stop request and the
 * done flag cross threads. */
struct RSRV_SESSION {
  RSRV_SEND_FUNC* pfSend;        /* send function of the transport */
  RSRV_RECV_FUNC* pfRecv;        /* receive function of the transport */
  uint32_t        PeerAddr;      /* IPv4 address of the other end, host byte order */
  SYS_SOCKET      Socket;        /* the connection */
  uint32_t        LockDepth;     /* lock commands not yet matched by an unlock */
  int64_t         TrackPending;  /* 0: a command starts next; p > 0: p bytes held; p < 0: -p bytes to skip */
  uint8_t         abTrackHold[RSRV_HOLD_SIZE];  /* head of an incomplete command */
  int32_t         ClientSpeed;   /* last speed the client set, Hz; -1 adaptive; 0 none */
  uint32_t        TrackState;    /* RSRV_TRACK_* */
  std::atomic<uint32_t> StopRequest;  /* set by the accepting code when the server stops */
  uint32_t        GreetingMs;    /* tick of the greeting; the first command must end within RSRV_FIRST_COMMAND_MS */
  uint8_t         FirstCommandDue;  /* 1 until the first command was served */
  std::atomic<uint32_t> Done;    /* set by the client thread as its last action (release) */
};

/*********************************************************************
 * The client protocol
 *
 * The greeting, sent first on every connection: code, u16 protocol id, a
 * byte N and N text bytes (zero included); a rejection adds u32 M and M
 * message bytes (zero included). Then commands, each a command byte:
 *   1 read         u16 n                     -> u16 n, n scrambled bytes
 *   2 write        u16 n, n scrambled bytes
 *   3 write, read  u16 w, u16 r, w scrambled -> u16 r, r scrambled bytes
 *   4 lock, 5 unlock
 *   7 one firmware command, sized by the firmware-command parser (FWPROT)
 * Values are little endian; other codes are ignored.
 */
#define RSRV_PROTOCOL_ID      41001u  /* bytes 0x29 0xA0 */
#define RSRV_GREET_SESSION    0u      /* session follows, plain transport */
#define RSRV_GREET_ENCRYPTED  2u      /* session follows, encrypted transport */
#define RSRV_GREET_REJECTED   254u    /* four LAN clients are connected */
#define RSRV_MAX_GREETING     252u    /* greeting text with its zero */

#define RSRV_CMD_READ       1
#define RSRV_CMD_WRITE      2
#define RSRV_CMD_WRITE_READ 3
#define RSRV_CMD_LOCK       4
#define RSRV_CMD_UNLOCK     5
#define RSRV_CMD_FIRMWARE   7

/* Start value of the payload scrambler, the same for both directions and
 * both ends: every client library must use it. */
#define RSRV_SCRAMBLE_START 0x5Au

#define RSRV_STACK_BUF_SIZE 8192u  /* data up to this size stays on the stack */

/* The scrambler, in place: encoding out[i] = in[i] ^ in[i-1], decoding
 * out[i] = in[i] ^ out[i-1], with RSRV_SCRAMBLE_START before the first byte. */
void RSRV_EncodePayload(uint8_t* pData, uint32_t NumBytes);
void RSRV_DecodePayload(uint8_t* pData, uint32_t NumBytes);

/* "<title> compiled hh:mm:ss on Mmm dd yyyy" into sBuffer (at most
 * RSRV_MAX_GREETING bytes with the zero); its length without the zero. */
uint32_t RSRV_BuildGreetingText(char* sBuffer, uint32_t BufferSize);
/* Sends a greeting with the code directly on a socket; with a message
 * (a rejection) also its length and text. 0, or -1 when not all went out. */
int RSRV_SendGreeting(SYS_SOCKET Socket, uint8_t Code, const char* sMessage);

/* The plain transport. Send: one socket send, the count sent (-2 would
 * block, -1 other error). Receive: exactly NumBytes, waiting 20 ms at a
 * time for data and giving up with 1 on a stop request, a closed or broken
 * connection; 0 when all arrived. */
int RSRV_Send(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes);
int RSRV_Recv(RSRV_SESSION* pSession, void* pData, uint32_t NumBytes);

/* Serves one client from the greeting to its end: the connection closed or
 * broken, a failed command or transfer, or the session's stop request.
 * Every probe lock the client still holds is released at the end. */
void RSRV_ServeClient(RSRV_SESSION* pSession);
/* Commands 1 to 3 after their command byte: 0 = go on, else the session ends. */
int RSRV_CmdRead(RSRV_SESSION* pSession);
int RSRV_CmdWrite(RSRV_SESSION* pSession);
int RSRV_CmdWriteRead(RSRV_SESSION* pSession);

/* Probe transfers through the probe library: the bytes read (ProbeRead,
 * ProbeWriteRead) or written (ProbeWrite), negative on failure. */
int RSRV_ProbeRead(RSRV_SESSION* pSession, void* pBuffer, uint32_t NumBytes);
int RSRV_ProbeWrite(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes, uint8_t Flags);
int RSRV_ProbeWriteRead(RSRV_SESSION* pSession, const void* pData, uint32_t NumWrite, void* pBuffer,
                        uint32_t NumRead, uint8_t Flags);

/* Right after the session took the probe lock: gives the probe the
 * client's last interface speed again when another one was sent since. */
void RSRV_RestoreSpeed(RSRV_SESSION* pSession);
/* Sends {5, kHz low, kHz high} to the probe and remembers kHz as the last
 * speed sent. */
void RSRV_SendSetSpeed(uint32_t kHz);

/* A zeroed session for an accepted connection (null after the heap's
 * message), and its release once its thread has ended. */
RSRV_SESSION* RSRV_NewSession(SYS_SOCKET Socket, uint32_t PeerAddr);
void          RSRV_FreeSession(RSRV_SESSION* pSession);

/* Follows NumBytes bytes that are about to be written to the probe: cuts
 * them into firmware commands, holds an incomplete head (never beyond
 * RSRV_HOLD_SIZE bytes) and skips the rest of a command that goes on in a
 * later write. Does nothing unless the state is RSRV_TRACK_ON. */
void RSRV_TrackWrite(RSRV_SESSION* pSession, const uint8_t* pData, uint32_t NumBytes);

/* Length of the firmware command that starts at pData[0], given NumBytes
 * bytes from there: the length (which may exceed NumBytes),
 * RSRV_LENGTH_MORE when NumBytes do not tell it yet, 0 when NumBytes is 0.
 * Side effects: a set-speed command records the client's speed and the
 * last speed sent; an embedded-code command pauses tracking; an unknown
 * code, or a length above FWPROT_MAX_TRANSFER, stops it (with the warning,
 * the first time) and gives RSRV_LENGTH_MORE. */
int64_t RSRV_GetCmdLength(RSRV_SESSION* pSession, const uint8_t* pData, uint64_t NumBytes);

/* The last interface speed sent to the probe, in kHz (0xFFFF adaptive; 0
 * none yet): one value for the whole process, shared by all sessions. */
uint32_t RSRV_GetLastSpeedSent(void);
void     RSRV_SetLastSpeedSent(uint32_t kHz);

#ifdef __cplusplus
}
#endif

#endif
