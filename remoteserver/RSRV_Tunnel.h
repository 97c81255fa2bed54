/*
 * RSRV_Tunnel: the remote server's tunnel connection and its LAN discovery
 * responder.
 *
 * Tunnel: the server connects out to a tunnel server, registers under the
 * probe's serial number or a name, waits (with keep-alive packets) until a
 * client connects there, checks the client with a password challenge and
 * serves it over the same connection, optionally encrypted:
 *
 *   RSRV_TunnelDerive(abChallenge, sPassword, abAnswer, abKey);  // expected answer, stream key
 *   RSRV_StreamStart(abKey);           // the session now uses RSRV_SendEncrypted/RSRV_RecvEncrypted
 *   ...
 *   RSRV_StreamEnd();                  // key schedule and keystream wiped
 *
 * Discovery: while LAN clients are connected one responder thread answers
 * "Discover" datagrams on UDP port 19020.
 *
 * Values on the wire are little endian. The password, the answer and the
 * key are never printed or logged.
 */
#ifndef RSRV_TUNNEL_H
#define RSRV_TUNNEL_H

#include "RSRV.h"
#include "RSRV_Session.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Registration at the tunnel server
 */
#define RSRV_TLV_OPENER     0x00271099u  /* opener of the TLV registration */
#define RSRV_LEGACY_OPENER  0x11223344u  /* opener of the 8-byte registration by serial number */
#define RSRV_TLV_TAG_SN     0u           /* u32 serial number */
#define RSRV_TLV_TAG_NAME   1u           /* the tunnel name, no terminating zero */
#define RSRV_TLV_TAG_PW     2u           /* password protection is on */
#define RSRV_TLV_TAG_KA     3u           /* the server can do keep-alive */
#define RSRV_TLV_TAG_END    0xFFFFFFFFu
#define RSRV_TLV_MAX        256u         /* the records of one registration, in all */
#define RSRV_TLV_KEEPALIVE_VERSION 10000u /* tunnel servers from V1.0.0 on send keep-alive packets */

#define RSRV_KA_STATUS  0xAAu  /* keep-alive: still waiting */
#define RSRV_KA_END     0xB6u  /* keep-alive: a client is being connected */
#define RSRV_KA_PERIOD_MS 5000u

#define RSRV_CHALLENGE_SIZE 8u
#define RSRV_ANSWER_SIZE    32u   /* SHA-256 of challenge and password */
#define RSRV_KEY_SIZE       32u   /* AES-256 */
#define RSRV_KDF_ITERATIONS 10000u

#define RSRV_REG_REFUSED  (-3)  /* the tunnel server refused the registration */
#define RSRV_REG_TRANSFER (-4)  /* the registration's bytes did not go out or come back whole */

#define RSRV_RECV_ERROR   (-1)  /* RSRV_RecvTimed: receive error or the peer closed */
#define RSRV_RECV_TIMEOUT (-2)
#define RSRV_RECV_STOP    (-3)  /* the server stops */

/* Where a tunnel cycle connects: mode RSRV_TUNNEL_NAMED the settings' tunnel
 * server and port; mode RSRV_TUNNEL_DEFAULT the settings' default tunnel
 * server when it is not empty, else RSRV_DEFAULT_TUNNEL_SERVER, always
 * RSRV_DEFAULT_PORT. The host is cut to the buffer. */
void RSRV_GetTunnelTarget(const RSRV_SETTINGS* pSettings, char* sHost, uint32_t HostSize, int* pPort);

/* The TLV records of a registration for a tunnel server of version V: the
 * name (or the serial number), the password mark, the keep-alive mark, the
 * end record. Their length, or -1 when they do not fit BufferSize. */
int  RSRV_BuildTLVRecords(const RSRV_SETTINGS* pSettings, uint32_t Version, uint8_t* pBuffer,
                          uint32_t BufferSize);

/* The registrations on a connected socket: 0 registered, RSRV_REG_REFUSED,
 * RSRV_REG_TRANSFER. The TLV one stores the tunnel server's version. */
int  RSRV_RegisterTLV(SYS_SOCKET Socket);
int  RSRV_RegisterLegacy(SYS_SOCKET Socket);

/* The keep-alive phase after a TLV registration with V >= 10000: 0 when the
 * end packet arrived, -1 otherwise (after its message). */
int  RSRV_KeepAlive(SYS_SOCKET Socket);
/* The transmission delay logged for a status packet: 0 for the first; else
 * the time since the previous one minus RSRV_KA_PERIOD_MS, or 0 when that
 * time is at most RSRV_KA_PERIOD_MS. */
uint32_t RSRV_KeepAliveDelay(int IsFirst, uint32_t SincePreviousMs);

/* Receives exactly NumBytes, looking at the stop request every 10 ms:
 * NumBytes, RSRV_RECV_ERROR (also when the peer has closed),
 * RSRV_RECV_TIMEOUT after TimeoutMs (-1: none), RSRV_RECV_STOP. */
int  RSRV_RecvTimed(SYS_SOCKET Socket, void* pData, uint32_t NumBytes, int TimeoutMs);

/*********************************************************************
 * Password challenge and the encrypted stream
 */
/* The expected answer, SHA-256 over the challenge and the password's
 * characters; and (pKey not null) the stream key, the first 32 bytes of
 * PBKDF2-HMAC-SHA-256 with the challenge as password input, the password as
 * salt and RSRV_KDF_ITERATIONS rounds (the order the wire format fixes). */
void RSRV_TunnelDerive(const uint8_t* pChallenge, const char* sPassword, uint8_t* pAnswer, uint8_t* pKey);

/* Sets the process-wide stream up from the key (AES-256 in output-feedback
 * mode from an all-zero value; one keystream for both directions, taken in
 * the order the server handles the bytes); RSRV_StreamEnd wipes it. */
void RSRV_StreamStart(const uint8_t* pKey);
void RSRV_StreamEnd(void);
/* XORs NumBytes with the next keystream bytes. */
void RSRV_StreamApply(uint8_t* pData, uint32_t NumBytes);

/* The encrypted transport (results as RSRV_Send and RSRV_Recv). Sending
 * XORs a copy (on the stack up to 512 bytes; -1 when the heap refuses a
 * larger one); receiving XORs only after all bytes have arrived. */
int  RSRV_SendEncrypted(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes);
int  RSRV_RecvEncrypted(RSRV_SESSION* pSession, void* pData, uint32_t NumBytes);

/*********************************************************************
 * Discovery on the LAN
 */
#define RSRV_DISCOVER_PORT       19020
#define RSRV_DISCOVER_REQ_SIZE   64
#define RSRV_DISCOVER_REPLY_SIZE 128

/* 1 when the datagram is a discovery request: exactly 64 bytes, "Discover"
 * and a zero byte at 8. */
int  RSRV_IsDiscoverRequest(const uint8_t* pData, int NumBytes);
/* The 128-byte reply. */
void RSRV_BuildDiscoverReply(uint8_t* pReply);

typedef struct RSRV_RESPONDER RSRV_RESPONDER;
/* Starts the responder thread "RemoteServerUDPCheck" (null when it cannot
 * be started); a responder that cannot bind the port never answers. */
RSRV_RESPONDER* RSRV_StartResponder(void);
/* Asks it to stop, waits for its thread to end and frees it (null: nothing). */
void RSRV_StopResponder(RSRV_RESPONDER* pResponder);

#ifdef __cplusplus
}
#endif

#endif
