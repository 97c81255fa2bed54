/*
 * CONNSRV_PROTOCOL: what travels on a connection of the connection server
 * besides the probe-API calls: the connection-info string that both sides
 * send first, the command numbers, the callback messages a server sends
 * while a call runs, and the helpers that the per-call layouts share.
 *
 *   CONNSRV_PEER_INFO Peer;
 *   if (CONNSRV_ReadFeatureString(&Stream, &Peer, pConn, _Log, -1, 0) == 0) { ...Peer.ConnType... }
 *
 * A connection-info string is "Key=Value" pairs separated by ";" and ended
 * by NUL, without a size prefix; keys ignore case, numbers are decimal or
 * hexadecimal after "0x".
 */
#ifndef CONNSRV_PROTOCOL_H
#define CONNSRV_PROTOCOL_H

#include <stdint.h>

#include "SOCKSTREAM.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CONNSRV_PORT_MASTER   19700u  /* the master server's port on 127.0.0.1 */
#define CONNSRV_VERSION       96400u  /* "Ver" of the servers: V9.64 */
#define CONNSRV_APP_TYPE_SELF 9u      /* "AppType" of the servers themselves */

/* Kinds of peer ("ConnType"). */
#define CONNSRV_CONN_CLIENT 1u  /* a client probe library */
#define CONNSRV_CONN_MASTER 2u  /* a master server */
#define CONNSRV_CONN_CHILD  3u  /* a child server */

/* Probe host interfaces (the keys "USB", "IP", "IPTunnel"). */
#define CONNSRV_HOSTIF_USB      0u
#define CONNSRV_HOSTIF_IP       1u
#define CONNSRV_HOSTIF_IPTUNNEL 2u

#define CONNSRV_KEY_MAX      31u   /* characters of a key */
#define CONNSRV_VALUE_MAX    767u  /* characters of a value */
#define CONNSRV_FEATURE_SIZE 816u  /* buffer of a string a server builds */

/* What a connection-info string told (zeroed first: keys not sent stay 0 or empty). */
typedef struct CONNSRV_PEER_INFO {
  uint32_t VerMajor;        /* "Ver" V / 10000 */
  uint32_t VerMinor;        /* (V / 100) mod 100 */
  uint32_t VerRevision;     /* V mod 100 */
  uint32_t ConnType;        /* CONNSRV_CONN_*, 0 = not told */
  uint32_t Port;            /* the port the peer's server listens on */
  uint32_t PortCP;          /* the port the child's probe library reported (extra entry 84) */
  uint32_t AppType;         /* the client's kind of application, 1 to 9 */
  uint32_t HostIF;          /* CONNSRV_HOSTIF_* of the identification */
  char     acIdent[768];    /* probe identification (USB serial number, host, tunnel identification) */
  char     acProc[128];     /* program name */
  char     acPath[260];     /* program path */
} CONNSRV_PEER_INFO;

/* What a server announces; CONNSRV_BuildFeatureString makes the text of it. */
typedef struct CONNSRV_FEATURE_STRING {
  uint32_t    ConnType;  /* CONNSRV_CONN_MASTER or CONNSRV_CONN_CHILD */
  const char* sProc;     /* the server's full title */
  uint32_t    Version;   /* CONNSRV_VERSION */
  uint32_t    Port;      /* its listening port */
  uint32_t    AppType;   /* CONNSRV_APP_TYPE_SELF */
  uint32_t    PortCP;    /* child only */
  uint32_t    HostIF;    /* child only: CONNSRV_HOSTIF_* of sIdent */
  const char* sIdent;    /* child only: its probe identification */
} CONNSRV_FEATURE_STRING;

/* Results of CONNSRV_BuildFeatureString. */
#define CONNSRV_ERR_TOO_LONG      (-1)  /* does not fit the buffer; *pNeeded tells the size */
#define CONNSRV_ERR_UNKNOWN_HOSTIF (-2) /* a child's host interface is none of the three */

/* Flags of CONNSRV_ReadFeatureString. */
#define CONNSRV_FLAG_ALLOW_UNKNOWN_KEYS 0x1u  /* an unknown key passes */
#define CONNSRV_FLAG_ANY_APP_TYPE       0x2u  /* AppType may be any non-zero value */

/* Receives the parser's messages (without prefix). */
typedef void CONNSRV_LOG_FUNC(void* pContext, const char* sText);

/* Reads the peer's connection-info string byte by byte into a zeroed
 * record: 0, or -1 after giving the reason to pfLog (a key of 32 or more
 * characters, a value of 768 or more, an unknown key, a refused value, a
 * broken connection). TimeoutMs -1 waits without limit. */
int CONNSRV_ReadFeatureString(SOCKSTREAM* pStream, CONNSRV_PEER_INFO* pInfo, void* pLogContext,
                              CONNSRV_LOG_FUNC* pfLog, int TimeoutMs, uint32_t Flags);
/* "ConnType=%u;Proc=%s;Ver=%u;Port=%u;AppType=%u", for a child followed by
 * ";PortCP=%u" and ";USB=%s", ";IP=%s" or ";IPTunnel=%s": its length, or a
 * CONNSRV_ERR_* (with *pNeeded the bytes it needs, NUL included). */
int CONNSRV_BuildFeatureString(const CONNSRV_FEATURE_STRING* pFeature, char* sBuf, uint32_t BufSize,
                               uint32_t* pNeeded);

/* Commands (ZELVO_CONN_SRV_CMD), sent by the client as one u32. */
typedef enum ZELVO_CONN_SRV_CMD {
  ZELVO_CONN_SRV_CMD_REQ_CHILD_SERVER = 0,        /* RequestChildServer */
  ZELVO_CONN_SRV_CMD_APPLY_MAIN_PRESET_DATA = 1,  /* ApplyPresetData */
  ZELVO_CONN_SRV_CMD_GET_FEATURE_STRING = 2,      /* GetFeatureString */
  ZELVO_CONN_SRV_CMD_NUM_SERVER_CMDS = 3,         /* server commands are below this */
  ZELVO_CONN_SRV_CMD_API_CALL_BASE = 1000,        /* 1000 + N: row N of the API call table */
  ZELVO_CONN_SRV_CMD_NUM_API_CALLS = 371          /* rows 0 to 370 */
} ZELVO_CONN_SRV_CMD;

/* Callback messages (server to client, while a command of that client runs). */
#define CONNSRV_CB_OUT1         1u  /* string: the first output handler of extra entry 85 */
#define CONNSRV_CB_OUT3         2u  /* string: its third */
#define CONNSRV_CB_OUT2         3u  /* string: its second */
#define CONNSRV_CB_OUT4         4u  /* string: its fourth */
#define CONNSRV_CB_PROGRESS     5u  /* i32 value, u32 size 1, u32 size 2, text 1, text 2 */
#define CONNSRV_CB_UNSECURE     6u  /* u32 size 1, u32 size 2, u32 value, texts; answer u32 */
#define CONNSRV_CB_UNLOCK_ID    7u  /* u32 size 1, size 2, value, n, texts, n bytes; answer u32, n bytes */
#define CONNSRV_CB_COMPILER_OUT 8u  /* string: script compiler output */
#define CONNSRV_CB_TEXT_REQUEST 9u  /* nothing; answer u32 n, n bytes */

/* Length + 1, or 0 for null: the size SOCKSTREAM_WriteString sends. */
uint32_t DLLSRV_StringSize(const char* sText);
/* Entries of 12 bytes up to and including the first whose second u32 is
 * 0; 0 for null. */
uint32_t DLLSRV_CountListEntries(const void* pList);
/* "DLLSRV:   C%X: Internal error: Communication with client broke down"
 * as an error line, C%X the stream's socket in hexadecimal. */
void DLLSRV_LogCommBroken(const SOCKSTREAM* pStream);

#ifdef __cplusplus
}
#endif

#endif
