/*
 * The tunnel phase of a server cycle: connect out to the tunnel server,
 * register, keep the registration alive, check the client's answer to a
 * password challenge, set the encrypted stream up and serve the one client
 * on "TCPClientThread" over the same connection. The session record is
 * freed only after its thread has ended.
 */
#include "RSRV_Tunnel.h"
#include "RSRV_Server_Internal.h"
#include "CRYPTO.h"
#include "SYS.h"
#include "SYS_SOCKET.h"

#include <sys/socket.h>

namespace {

const int _StepMs       = 10;
const int _ConnectMs    = 5000;
const int _AnswerRestMs = 10000;  /* for the rest of the answer once its first bytes came */

/* The socket connected to the tunnel server, or false (after the message,
 * if the case has one). */
bool _Connect(SYS_SOCKET Socket, uint32_t* pAddr) {
  char acHost[256];
  int  Port;
  RSRV_GetTunnelTarget(&RSRV_Settings, acHost, sizeof(acHost), &Port);
  RSRV_Print("Resolving tunnel server name (%s)...", acHost);
  uint32_t a;
  if (SYS_SOCKET_ResolveIPv4(acHost, nullptr, &a) != 0) {
    RSRV_PrintText("Failed to resolve tunnel server name");
    return false;
  }
  RSRV_Print("Tunnel server IP: %d.%d.%d.%d", (int)(a >> 24), (int)(a >> 16) & 0xFF, (int)(a >> 8) & 0xFF,
             (int)a & 0xFF);
  *pAddr = a;
  if (SYS_SOCKET_SetNonBlocking(Socket) != 0) {
    return false;
  }
  SYS_SOCKET_Connect(Socket, a, Port);  /* "in progress"; the wait tells */
  for (int t = 0;; t += _StepMs) {
    if (RSRV_IsStopping()) {
      return false;
    }
    int r = SYS_SOCKET_WaitWritable(Socket, _StepMs);
    if (r < 0) {
      return false;
    }
    if (r > 0) {
      break;
    }
    if (t >= _ConnectMs) {
      RSRV_PrintText("Timeout while connecting to tunnel server.");
      return false;
    }
  }
  int Error = 0;
  int n     = (int)sizeof(Error);
  if (WS2_getsockopt(Socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&Error), &n) != 0 || Error != 0) {
    return false;  /* refused: no message, the pause follows */
  }
  return SYS_SOCKET_SetBlocking(Socket) == 0;
}

/* The password challenge; the key of the stream (when pKey is not null)
 * once the client's answer was right. */
bool _Authenticate(SYS_SOCKET Socket, uint8_t* pKey) {
  RSRV_PrintText("Waiting for client authentication");
  uint8_t abChallenge[RSRV_CHALLENGE_SIZE];
  if (SYS_GetRandomBytes(abChallenge, sizeof(abChallenge)) != 0) {
    return false;  /* never a challenge from an undefined buffer */
  }
  if (SYS_SOCKET_Send(Socket, abChallenge, (int)sizeof(abChallenge)) != (int)sizeof(abChallenge)) {
    return false;
  }
  for (;;) {
    if (RSRV_IsStopping()) {
      return false;
    }
    int r = SYS_SOCKET_WaitReadable(Socket, _StepMs);
    if (r != 0) {
      break;  /* data, a closed connection or an error: the receive tells */
    }
  }
  uint8_t abGot[RSRV_ANSWER_SIZE];
  int     r = RSRV_RecvTimed(Socket, abGot, sizeof(abGot), _AnswerRestMs);
  if (r == RSRV_RECV_STOP) {
    return false;
  }
  if (r != (int)sizeof(abGot)) {
    RSRV_PrintText("Timeout during client authentication");
    return false;
  }
  uint8_t abWant[RSRV_ANSWER_SIZE];
  RSRV_TunnelDerive(abChallenge, RSRV_Settings.acTunnelPassword, abWant, nullptr);
  bool Ok = CRYPTO_MemEqualCT(abWant, abGot, sizeof(abWant)) != 0;
  CRYPTO_Wipe(abWant, sizeof(abWant));
  CRYPTO_Wipe(abGot, sizeof(abGot));
  if (!Ok) {
    RSRV_PrintText("Client authentication failed");
    return false;
  }
  RSRV_PrintText("Client authenticated successfully");
  if (pKey != nullptr) {
    uint8_t abAnswer[RSRV_ANSWER_SIZE];
    RSRV_TunnelDerive(abChallenge, RSRV_Settings.acTunnelPassword, abAnswer, pKey);
    CRYPTO_Wipe(abAnswer, sizeof(abAnswer));
  }
  return true;
}

/* Serves the client on its own thread until it leaves or the server stops. */
int _Serve(SYS_SOCKET Socket, uint32_t PeerAddr) {
  RSRV_SESSION* pSession = RSRV_NewSession(Socket, PeerAddr);
  if (pSession == nullptr) {
    return -1;
  }
  SYS_HANDLE hThread = SYS_THREAD_Create(RSRV__ThreadHandleClient, pSession, nullptr, "TCPClientThread", 0);
  if (hThread == nullptr) {
    RSRV_PrintError("Failed to create client thread.");
    RSRV_FreeSession(pSession);
    return -1;
  }
  while (pSession->Done.load(std::memory_order_acquire) == 0) {
    if (RSRV_IsStopping()) {
      pSession->StopRequest.store(1, std::memory_order_release);
      WS2_shutdown(Socket, SHUT_RDWR);  /* wakes a receive or a send to a client that does not read */
      break;
    }
    SYS_Sleep(_StepMs);
  }
  RSRV_PrintText("Client connection closed");
  SYS_EVENT_Wait(hThread, SYS_INFINITE);
  SYS_CloseHandle(hThread);
  RSRV_FreeSession(pSession);
  return 1;
}

int _Cycle(SYS_SOCKET Socket) {
  uint32_t Addr = 0;
  if (!_Connect(Socket, &Addr)) {
    return -1;
  }
  const RSRV_SETTINGS& S = RSRV_Settings;
  int r = S.IdentifyByName || S.UsePassword ? RSRV_RegisterTLV(Socket) : RSRV_RegisterLegacy(Socket);
  if (r < 0) {
    return -1;
  }
  RSRV_PrintText("Registered at tunnel server");
  RSRV_SetStatus(RSRV_STATUS_REGISTERED);
  RSRV_PrintText("Waiting for client connection");
  if (RSRV_GetTunnelVersion() >= RSRV_TLV_KEEPALIVE_VERSION && RSRV_KeepAlive(Socket) < 0) {
    return -1;
  }
  bool    Encrypted = S.UsePassword && S.UseEncryption;
  uint8_t abKey[RSRV_KEY_SIZE];
  if (S.UsePassword && !_Authenticate(Socket, Encrypted ? abKey : nullptr)) {
    return -1;
  }
  if (Encrypted) {
    RSRV_StreamStart(abKey);
    CRYPTO_Wipe(abKey, sizeof(abKey));
  }
  r = _Serve(Socket, Addr);
  if (Encrypted) {
    RSRV_StreamEnd();  /* key schedule and keystream wiped */
  }
  return r;
}

}  // namespace

int RSRV_RunTunnel(void) {
  SYS_SOCKET Socket = SYS_SOCKET_Create();
  if (Socket < 0) {
    return -1;
  }
  int r = _Cycle(Socket);
  SYS_SOCKET_Close(Socket);
  return r;
}
