/* QCLI_Main: the client's course. Options and banner, then the loop of
 * {connect with dots, welcome check, session} that a lost connection
 * restarts, until an error or a stop signal. */
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include "PRINTF.h"
#include "QCLI.h"
#include "SYS.h"
#include "SYS_SOCKET.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kConnectTotalMs = 500;
constexpr int kWelcomeWaitMs = 50;
constexpr int kReceiveWaitMs = 10;
constexpr uint32_t kLoopSleepMs = 1;
constexpr uint32_t kExitWaitMs = 1000;
constexpr int kWelcomeMinLen = 5;  /* "ERROR" */
constexpr int kErrorTextStart = 7; /* behind "ERROR: " */
constexpr int kReset = -4;          /* SYS_SOCKET_Receive: connection reset */
const char* const kPrefix = "###Quorl Client: ";

std::atomic<int> _StopRequest{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores it");

void _OnSignal(int) { _StopRequest.store(1); }

void _InstallSignals(void) {
  struct sigaction Sa;
  memset(&Sa, 0, sizeof(Sa));
  Sa.sa_handler = _OnSignal;
  sigemptyset(&Sa.sa_mask);
  sigaction(SIGINT, &Sa, nullptr);
  sigaction(SIGTERM, &Sa, nullptr);
}

void _Line(const char* sText) { printf("%s%s", kPrefix, sText); }

void _PrintBanner(const QCLI_OPTIONS& o) {
  const std::string sStars(47, '*');
  const char* const aLine[] = {"Kovren", "Debug probes for embedded developers", "(c) Kovren. All rights reserved.",
                               "www.kovren.invalid"};
  _Line((sStars + "\n").c_str());
  for (const char* s : aLine) {
    _Line((std::string("* ") + s + "\n").c_str());
  }
  _Line((std::string("* Kovren Zelvo Quorl Client compiled ") + __DATE__ + " " + __TIME__ + "\n").c_str());
  _Line((sStars + "\n").c_str());
  _Line("-----------------------------------------------\n");
  if (!o.LocalEcho) {
    _Line("Local echo has been disabled.\n");
  }
}

struct Session {
  QCLI_OPTIONS* pOpt;
  SYS_SOCKET Socket = -1;
  char acRx[QCLI_RX_SIZE];
  uint8_t abKey[QCLI_KEY_SIZE];
  uint32_t NumKeys = 0;
  uint32_t SendPos = 0;
  bool InputEnded = false;
  bool Quit = false;
};

bool _Stopping(Session& s) { return s.Quit || _StopRequest.load() != 0; }

/* Connects with a dot every half second: true when connected; false
 * when stopped or with the final message stored. */
bool _Connect(Session& s) {
  printf("%sConnecting to Zelvo Quorl Server via localhost:%u ...", kPrefix, (unsigned)s.pOpt->Port);
  fflush(stdout);
  for (;;) {
    if (_Stopping(s)) {
      return false;
    }
    SYS_SOCKET_CONNECT_INFO Ci;
    memset(&Ci, 0, sizeof(Ci));
    Ci.Addr = 0x7F000001u;
    Ci.Port = s.pOpt->Port;
    Ci.TotalMs = kConnectTotalMs;
    Ci.RetryMs = 0;
    int r = SYS_SOCKET_ConnectRetry(&Ci);
    if (r == 0) {
      s.Socket = Ci.Socket;
      return true;
    }
    if (r != SYS_SOCKET_CONNECT_ERR_TIMEOUT) {
      printf("\r\n");
      UTIL_CopyString(s.pOpt->acFinal, "Failed to connect to session. Quorl Client will be closed.\r\n",
                      sizeof(s.pOpt->acFinal));
      s.Quit = true;
      return false;
    }
    printf(".");
    fflush(stdout);
  }
}

enum class Welcome { Ok, Lost, Failed };

/* The lost connection: reported, then back to connecting. */
void _Lost(void) {
  printf("\r\n");
  _Line("Connection lost. Going to reconnect.\r\n");
  fflush(stdout);
}

/* The server's first words: a welcome; a connection that ended before it
 * (a debugger that closes its server while the client connects) counts as
 * lost; anything else fails with the final message set. */
Welcome _Welcome(Session& s) {
  char* sFinal = s.pOpt->acFinal;
  if (SYS_SOCKET_WaitReadable(s.Socket, kWelcomeWaitMs) <= 0) {
    UTIL_CopyString(sFinal, "Zelvo DLL did not send welcome string in time.", QCLI_MSG_SIZE);
    return Welcome::Failed;
  }
  int n = SYS_SOCKET_Receive(s.Socket, s.acRx, (int)QCLI_RX_SIZE - 1);
  if (n == 0 || n == kReset) {
    _Lost();
    SYS_Sleep(kConnectTotalMs);  /* a server that closes every client must not make this a busy loop */
    return Welcome::Lost;
  }
  if (n < kWelcomeMinLen) {
    UTIL_CopyString(sFinal, "Unexpected welcome string from Zelvo DLL.", QCLI_MSG_SIZE);
    return Welcome::Failed;
  }
  s.acRx[n] = '\0';
  if (strncmp(s.acRx, "ERROR", kWelcomeMinLen) == 0) {
    printf("\r\n\r\n");
    UTIL_CopyString(sFinal, s.acRx + (n > kErrorTextStart ? kErrorTextStart : n), QCLI_MSG_SIZE);
    return Welcome::Failed;
  }
  printf("\r\n");
  _Line("Connected.\r\n\r\n");
  QCLI_PrintText(s.acRx, (uint32_t)n);
  return Welcome::Ok;
}

/* Collects the keys typed since the last pass, Enter as a line feed. */
void _CollectKeys(Session& s) {
  while (!s.InputEnded && s.NumKeys < QCLI_KEY_SIZE) {
    int Key = SYS_KEYS_Poll(0);
    if (Key == SYS_KEY_END) {
      s.InputEnded = true;  /* no more keys; the connection goes on */
      break;
    }
    if (Key == SYS_KEY_NONE) {
      break;
    }
    uint8_t c = Key == '\r' ? (uint8_t)'\n' : (uint8_t)Key;
    if (s.pOpt->LocalEcho) {
      printf("%c", c);
    }
    s.abKey[s.NumKeys++] = c;
  }
  fflush(stdout);
}

/* One session until the connection is lost (false) or the client stops
 * (true). */
bool _RunSession(Session& s) {
  for (;;) {
    if (s.NumKeys == 0) {
      _CollectKeys(s);
    }
    if (s.NumKeys > s.SendPos) {
      int r = SYS_SOCKET_Send(s.Socket, s.abKey + s.SendPos, (int)(s.NumKeys - s.SendPos));
      if (r >= 0) {
        s.SendPos += (uint32_t)r;
        if (s.SendPos >= s.NumKeys) {
          s.NumKeys = 0;
          s.SendPos = 0;
        }
      } else if (r != -2) {
        UTIL_CopyString(s.pOpt->acFinal, "Socket error while sending. Quorl Client will be closed.\r\n", QCLI_MSG_SIZE);
        s.Quit = true;
      }
    }
    if (!s.Quit && SYS_SOCKET_WaitReadable(s.Socket, kReceiveWaitMs) > 0) {
      int n = SYS_SOCKET_Receive(s.Socket, s.acRx, (int)QCLI_RX_SIZE - 1);
      if (n >= 1) {
        QCLI_PrintText(s.acRx, (uint32_t)n);
      } else {
        _Lost();
        return false;
      }
    }
    if (_Stopping(s)) {
      return true;
    }
    SYS_Sleep(kLoopSleepMs);
  }
}

}  // namespace

int QCLI_Main(int argc, char** argv) {
  QCLI_OPTIONS Opt;
  _InstallSignals();
  int r = QCLI_ParseOptions(argc, argv, &Opt);
  if (Opt.Port == 0) {
    Opt.Port = QCLI_DEFAULT_PORT;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (r == 0) {
    _PrintBanner(Opt);
    SYS_KEYS_Begin();
    static Session s;
    s.pOpt = &Opt;
    while (!_Stopping(s) && _Connect(s)) {
      Welcome w = _Welcome(s);
      bool Stop = w == Welcome::Failed || (w == Welcome::Ok && _RunSession(s));
      SYS_SOCKET_Close(s.Socket);
      s.Socket = -1;
      if (Stop) {
        break;
      }
    }
    SYS_KEYS_End();
  }
  if (Opt.acFinal[0] != '\0') {
    printf("\n###Quorl Client ERROR: %s", Opt.acFinal);
  }
  printf("\r\n");
  _Line("Shutting down...\r\n");
  SYS_Sleep(kExitWaitMs);
  return 0;
}
