/* simjtag-bitbang: serves the JTAG chain of a simulated probe as a remote
 * bit-bang adapter, so an outside JTAG tool drives the same TAP model that
 * the suite's programs drive. A test program; never installed.
 *
 *   SIMPROBE_CONFIG=chain.json simjtag-bitbang -port 0
 *   -> "simjtag-bitbang listening on 127.0.0.1:<port>" on standard output
 *
 * It loads the probe library through the suite's binding, opens the probe
 * of the configuration, selects JTAG and accepts one client on 127.0.0.1.
 * The client's letters: '0' to '7' set TCK (4), TMS (2) and TDI (1); every
 * rising TCK edge is one bit of JTAG_StoreGetRaw; 'R' reads TDO as '0' or
 * '1'; 'Q' ends; the blink ('B', 'b') and reset ('r' to 'u') letters are
 * accepted and ignored. TDO read before a rising edge is the level the
 * chain drives before that edge: the reply waits for the edge and takes the
 * TDO of its bit, or, when the client sends nothing more for a moment, the
 * TDO line's level (GetHWStatus). Exit code 0 after 'Q' or the client's
 * end, 1 when the probe, the port or the client cannot be had. */
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "PROBEDLL.h"
#include "PROBE.h"
#include "SYS_SOCKET.h"

namespace {

constexpr int kAcceptTimeoutMs = 30000;  /* a client that never comes */
constexpr int kEdgeWaitMs = 20;           /* how long a pending read waits for its edge */

void _OnError(const char* sText) { fprintf(stderr, "simjtag-bitbang: probe: %s\n", sText); }

/* The session with one client: pin levels, reads waiting for their edge,
 * replies not sent yet. */
struct SESSION {
  SYS_SOCKET Sock = -1;
  int TCK = 0, TMS = 1, TDI = 0;
  int PendingReads = 0;
  std::string Out;
};

void _Reply(SESSION& S, int Level, int Count) { S.Out.append((size_t)Count, Level ? '1' : '0'); }

/* One rising edge: one bit into the chain. */
void _Edge(SESSION& S) {
  uint8_t Tdi = (uint8_t)S.TDI, Tms = (uint8_t)S.TMS, Tdo = 0;
  VEZOREVI_JTAG_StoreGetRaw(&Tdi, S.PendingReads > 0 ? &Tdo : nullptr, &Tms, 1);
  if (S.PendingReads > 0) {
    _Reply(S, Tdo & 1, S.PendingReads);
    S.PendingReads = 0;
  }
}

/* Reads that found no edge: the level the chain drives now. */
void _AnswerFromLine(SESSION& S) {
  ZELVO_HW_STATUS Status;
  memset(&Status, 0, sizeof(Status));
  VEZOREVI_GetHWStatus(&Status);
  _Reply(S, Status.TDO, S.PendingReads);
  S.PendingReads = 0;
}

bool _Flush(SESSION& S) {
  size_t Done = 0;
  while (Done < S.Out.size()) {
    int n = SYS_SOCKET_Send(S.Sock, S.Out.data() + Done, (int)(S.Out.size() - Done));
    if (n <= 0) {
      return false;
    }
    Done += (size_t)n;
  }
  S.Out.clear();
  return true;
}

/* One letter; false for 'Q'. */
bool _Letter(SESSION& S, char c) {
  if (c >= '0' && c <= '7') {
    int v = c - '0';
    int TCK = (v >> 2) & 1;
    S.TMS = (v >> 1) & 1;
    S.TDI = v & 1;
    if (TCK && !S.TCK) {
      _Edge(S);
    }
    S.TCK = TCK;
    return true;
  }
  switch (c) {
    case 'R':
      S.PendingReads++;
      return true;
    case 'Q':
      return false;
    case 'B': case 'b': case 'r': case 's': case 't': case 'u': case '\n': case '\r':
      return true;
    default:
      fprintf(stderr, "simjtag-bitbang: ignoring the letter 0x%02X\n", (unsigned)(unsigned char)c);
      return true;
  }
}

/* Serves the client until 'Q' or its end: 0, or 1 on a socket error. */
int _Serve(SESSION& S) {
  char ac[4096];
  for (;;) {
    int n = SYS_SOCKET_ReceiveTimeout(S.Sock, ac, (int)sizeof(ac), S.PendingReads > 0 ? kEdgeWaitMs : -1);
    if (n == SYS_SOCKET_ERR_TIMEOUT) {
      _AnswerFromLine(S);
      if (!_Flush(S)) {
        return 1;
      }
      continue;
    }
    if (n <= 0) {
      return n == 0 ? 0 : 1;
    }
    for (int i = 0; i < n; ++i) {
      if (!_Letter(S, ac[i])) {
        if (S.PendingReads > 0) {
          _AnswerFromLine(S);
        }
        _Flush(S);
        return 0;
      }
    }
    if (S.PendingReads == 0 && !_Flush(S)) {
      return 1;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int Port = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-port") == 0 && i + 1 < argc) {
      Port = atoi(argv[++i]);
    } else {
      fprintf(stderr, "usage: simjtag-bitbang [-port <n>]   (the probe of $SIMPROBE_CONFIG; 0 = a free port)\n");
      return 1;
    }
  }
  if (PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) {
    fprintf(stderr, "simjtag-bitbang: no probe library beside the program\n");
    return 1;
  }
  const char* sError = VEZOREVI_OpenEx(nullptr, _OnError);
  if (sError != nullptr) {
    fprintf(stderr, "simjtag-bitbang: cannot open the probe: %s\n", sError);
    return 1;
  }
  VEZOREVI_TIF_Select(0);
  SYS_SOCKET Listener = SYS_SOCKET_Create();
  if (Listener < 0 || SYS_SOCKET_Listen(Listener, 0x7F000001u, Port, 1) != 0) {
    fprintf(stderr, "simjtag-bitbang: cannot listen on 127.0.0.1:%d\n", Port);
    VEZOREVI_Close();
    return 1;
  }
  struct sockaddr_in Addr;
  int AddrLen = (int)sizeof(Addr);
  memset(&Addr, 0, sizeof(Addr));
  WS2_getsockname(Listener, (struct sockaddr*)&Addr, &AddrLen);
  printf("simjtag-bitbang listening on 127.0.0.1:%u\n", (unsigned)WS2_ntohs(Addr.sin_port));
  fflush(stdout);
  SESSION S;
  S.Sock = SYS_SOCKET_Accept(Listener, kAcceptTimeoutMs);
  SYS_SOCKET_Close(Listener);
  int Result = 1;
  if (S.Sock < 0) {
    fprintf(stderr, "simjtag-bitbang: no client came\n");
  } else {
    Result = _Serve(S);
    SYS_SOCKET_Close(S.Sock);
  }
  VEZOREVI_Close();
  return Result;
}
