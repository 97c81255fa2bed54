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

#define RSRV_TRACK_ON      0u  /* tracker states: following the stream */
#define RSRV_TRACK_PAUSED  1u  /* until the client's next unlock command */
#define RSRV_TRACK_STOPPED 2u  /* for the rest of the session */

#define RSRV_LENGTH_MORE (-1)  /* RSRV_GetCmdLength: more bytes are needed */

/* One client connection, allocated zeroed by whoever accepts it and freed by
 * the same code once the client thread has finished. */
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
  uint32_t        StopRequest;   /* set by the accepting code when the server stops */
  uint32_t        Done;          /* set by the client thread as its last action */
};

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
