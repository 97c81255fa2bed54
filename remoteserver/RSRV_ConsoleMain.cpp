/*
 * The console program: banner, interrupt handling, command line, the key
 * loop and the stop. SIGINT and SIGTERM (how a service manager stops a
 * console service) only set the stop request; the key loop sees it within
 * 20 ms. The server's threads run with both signals blocked, so a signal
 * never interrupts their socket calls.
 */
#include "RSRV.h"
#include "RSRV_Internal.h"
#include "CRYPTO.h"
#include "SYS.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <atomic>

namespace {

const uint32_t _KeyWaitMs = 20;

std::atomic<int> _StopRequest{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores it");

void _OnSignal(int Signal) {
  (void)Signal;
  _StopRequest.store(1);
}

bool _InstallSignals(void) {
  struct sigaction Sa;
  memset(&Sa, 0, sizeof(Sa));
  Sa.sa_handler = _OnSignal;
  Sa.sa_flags   = SA_RESTART;
  sigemptyset(&Sa.sa_mask);
  return sigaction(SIGINT, &Sa, nullptr) == 0 && sigaction(SIGTERM, &Sa, nullptr) == 0;
}

void _BlockSignals(bool Block) {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGINT);
  sigaddset(&Set, SIGTERM);
  pthread_sigmask(Block ? SIG_BLOCK : SIG_UNBLOCK, &Set, nullptr);
}

void _Show(const char* sText) {
  RSRV__ShowText(sText, (uint32_t)strlen(sText));
}

void _PrintBanner(void) {
  _Show(APP_GetAppTitle());
  _Show("\n");
  _Show("Compiled ");
  _Show(RSRV_GetBuildDate());
  _Show(" ");
  _Show(RSRV_GetBuildTime());
  _Show("\n");
  _Show("\n'q' to quit '?' for help\n");
  _Show("\n");
}

/* Until "q", the stop request or the end of the server thread. */
void _KeyLoop(void) {
  SYS_KEYS_Begin();
  while (!RSRV_HasEnded() && _StopRequest.load() == 0) {
    int Key = SYS_KEYS_Poll(_KeyWaitMs);
    if (Key == 'q') {
      break;
    }
    if (Key == '?') {
      char ac[2048];
      RSRV_PrintOptions(ac, sizeof(ac));
      _Show(ac);
    }
  }
  SYS_KEYS_End();
}

}  // namespace

int RSRV_ConsoleMain(int argc, char** argv) {
  _StopRequest.store(0);
  _PrintBanner();
  if (!_InstallSignals()) {
    _Show("Could not catch SIGINT\n");
  }
  RSRV_SetDefaults(&RSRV_Settings);
  int r = RSRV_ParseArgs(argc, argv);
  RSRV_WipePasswordArgs(argc, argv);
  if (r != 0) {
    return -1;
  }
  _BlockSignals(true);  /* the server's threads inherit the mask */
  RSRV_Start();
  _BlockSignals(false);
  _KeyLoop();
  _StopRequest.store(1);
  RSRV_Stop();
  CRYPTO_Wipe(RSRV_Settings.acTunnelPassword, sizeof(RSRV_Settings.acTunnelPassword));
  _Show("Exited Zelvo Remote Server.\n");
  return 0;
}
