/*
 * QUORL: the viewer's connection to the target's Quorl channels, one record
 * of operations (QuorlSession) with two back ends. The direct back end
 * opens its own probe session through the probe library, connects and
 * starts the terminal; the attach back end opens no probe: it connects to
 * the Quorl telnet server that another program's probe library runs on
 * 127.0.0.1, says where the control block is in one 256-byte
 * configuration block and then exchanges terminal 0 bytes over the socket.
 * All operations run on the worker thread; the connection record is
 * QVIEW_Settings.pConn.
 *
 *   QuorlSession* p = (QuorlSession*)calloc(1, sizeof(*p));
 *   QUORL_InitAttach(p, 0, Port);              // or QUORL_InitDirect(p, ForceGo)
 *   if (p->pfOpen(p) >= 0 && p->pfStart(p) == 0) { n = p->pfRead(p, ab, sizeof(ab), 0); }
 *   p->pfClose(p); free(p);
 */
#ifndef QUORL_H
#define QUORL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUORL_CONFIG_BLOCK_SIZE 256   /* the configuration block of attach mode */
#define QUORL_WELCOME_SIZE      2048  /* the telnet server's first text, with its NUL */
#define QUORL_NAME_SIZE         32    /* a channel name from the library */

typedef struct QuorlSession QuorlSession;
struct QuorlSession {
  uint8_t  Active;           /* Open succeeded (attach: configuration sent; direct: library open) */
  uint8_t  Started;          /* attach: socket connected; direct: target connected, Quorl started */
  uint8_t  ForceGo;          /* direct: let a halted core run */
  uint8_t  Reattach;         /* attach: this Open follows a lost connection */
  uint8_t  NoAutoReconnect;  /* attach: ask before reconnecting */
  uint32_t Port;             /* attach: the telnet port; 0 = 19021 */
  int      Socket;           /* attach: -1 when none */
  int  (*pfOpen)(QuorlSession* p);
  int  (*pfStart)(QuorlSession* p);
  void (*pfClose)(QuorlSession* p);
  int  (*pfRead)(QuorlSession* p, void* pBuffer, uint32_t Size, uint32_t Channel);
  int  (*pfWrite)(QuorlSession* p, const void* pData, uint32_t Size, uint32_t Channel);
  int  (*pfNumChannels)(QuorlSession* p, int Direction);
  int  (*pfChannelDesc)(QuorlSession* p, uint32_t* pSize, uint32_t* pFlags, char* sName, int Index, int Direction);
  void (*pfLog)(const char* sText);
  void (*pfError)(const char* sText);
};

/* Fill a zero-filled session for one back end (operations, socket -1). */
void QUORL_InitAttach(QuorlSession* p, uint8_t Reattach, uint32_t Port);
void QUORL_InitDirect(QuorlSession* p, uint8_t ForceGo);

/* Attach back end. Open: >= 0 the bytes of the configuration block sent,
 * -1 cancelled by the user, -2 no socket, -3 the server refused or did not
 * answer properly. Start: 0 or -1. Read: bytes (0 for another channel or
 * a session not connected), -3 when the connection is lost. Write: bytes
 * sent, -1 not active or another channel, 0 not connected. */
int  QUORL_AttachOpen(QuorlSession* p);
int  QUORL_AttachStart(QuorlSession* p);
int  QUORL_AttachRead(QuorlSession* p, void* pBuffer, uint32_t Size, uint32_t Channel);
int  QUORL_AttachWrite(QuorlSession* p, const void* pData, uint32_t Size, uint32_t Channel);
void QUORL_AttachClose(QuorlSession* p);
/* The configuration block for a control-block mode and text, zero-filled
 * (the text is checked first: an invalid one logs "Invalid Quorl control
 * block text, using auto detection." and auto detection is asked for). */
void QUORL_BuildConfigBlock(int Mode, const char* sText, uint8_t* pBlock);

/* Direct back end. Open: 0 or -1; Start: 0 or -1; Read: bytes, -1 not
 * open and started, -2 the library's read failed; Write: bytes taken, -1
 * not open and started, else the library's result. */
int  QUORL_DirectOpen(QuorlSession* p);
int  QUORL_DirectStart(QuorlSession* p);
int  QUORL_DirectRead(QuorlSession* p, void* pBuffer, uint32_t Size, uint32_t Channel);
int  QUORL_DirectWrite(QuorlSession* p, const void* pData, uint32_t Size, uint32_t Channel);
void QUORL_DirectClose(QuorlSession* p);

/* Channel queries of both back ends: the library's count of a direction
 * (0 up, 1 down) or its negative answer; one channel's description (each
 * output optional, the name QUORL_NAME_SIZE bytes, terminated) with the
 * library's result. */
int  QUORL_GetNumChannels(QuorlSession* p, int Direction);
int  QUORL_GetChannelDesc(QuorlSession* p, uint32_t* pSize, uint32_t* pFlags, char* sName, int Index, int Direction);

#ifdef __cplusplus
}
#endif

#endif
