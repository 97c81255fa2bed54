/* simhost: a process that holds the probe, as a debugger does, so that a
 * second program can attach to the probe library's Quorl telnet server.
 *
 *   simhost --port P [--serial N] [--device D] [--if swd|jtag] [--speed kHz] [--go]
 *
 * Selects the probe (by serial number when given) and opens it, sends
 * "SetQuorlTelnetPort P", sets device, interface and speed, connects,
 * starts the Quorl terminal and, with --go, lets a halted core run. Once
 * the server listens it prints "READY <port>"; then it asks whether the
 * core is halted every 5 ms (so the library sees calls, as from a
 * debugger) until standard input ends or SIGTERM arrives, closes the probe
 * and exits 0. Exit code 1 with the reason on standard error when a step
 * fails, 2 for a bad command line. */
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PROBEDLL.h"

namespace {

volatile sig_atomic_t _Term = 0;
bool _Failed = false;

void _OnTerm(int) { _Term = 1; }

void _OnError(const char* s) {
  std::fprintf(stderr, "simhost: %s\n", s);
  _Failed = true;
}

void _OnLog(const char* s) { (void)s; }

bool _Num(const char* s, unsigned long Max, unsigned long* pValue) {
  char* pEnd = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(s, &pEnd, 0);
  if (*s == '\0' || *s == '-' || *pEnd != '\0' || errno != 0 || v > Max) {
    return false;
  }
  *pValue = v;
  return true;
}

int _Usage(const char* sWhy) {
  std::fprintf(stderr, "simhost: %s\nusage: simhost --port P [--serial N] [--device D] [--if swd|jtag] [--speed kHz] [--go]\n",
               sWhy);
  return 2;
}

/* Standard input has ended (or failed): the test is done with us. */
bool _InputEnded() {
  pollfd p = {0, POLLIN, 0};
  if (poll(&p, 1, 5) <= 0) {
    return false;
  }
  char ac[256];
  ssize_t n = read(0, ac, sizeof(ac));
  return n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long Port = 0, Serial = 0, Speed = 4000;
  const char* sDevice = nullptr;
  int Interface = 1;
  bool Go = false;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    bool HasValue = i + 1 < argc;
    if (s == "--go") {
      Go = true;
    } else if (!HasValue) {
      return _Usage(("missing value of " + s).c_str());
    } else if (s == "--port") {
      if (!_Num(argv[++i], 65535, &Port) || Port == 0) {
        return _Usage("--port needs a TCP port");
      }
    } else if (s == "--serial") {
      if (!_Num(argv[++i], 0xFFFFFFFFul, &Serial)) {
        return _Usage("--serial needs a number");
      }
    } else if (s == "--speed") {
      if (!_Num(argv[++i], 0xFFFFul, &Speed)) {
        return _Usage("--speed needs kHz");
      }
    } else if (s == "--device") {
      sDevice = argv[++i];
    } else if (s == "--if") {
      std::string v = argv[++i];
      if (v != "swd" && v != "jtag") {
        return _Usage("--if takes swd or jtag");
      }
      Interface = v == "swd" ? 1 : 0;
    } else {
      return _Usage(("unknown option " + s).c_str());
    }
  }
  if (Port == 0) {
    return _Usage("--port is missing");
  }
  struct sigaction Sa {};
  Sa.sa_handler = _OnTerm;
  sigaction(SIGTERM, &Sa, nullptr);
  if (Serial != 0 && VEZOREVI_EMU_SelectByUSBSN((uint32_t)Serial) < 0) {
    std::fprintf(stderr, "simhost: no probe with serial number %lu\n", Serial);
    return 1;
  }
  const char* sErr = VEZOREVI_OpenEx(_OnLog, _OnError);
  if (sErr != nullptr) {
    std::fprintf(stderr, "simhost: %s\n", sErr);
    return 1;
  }
  char acReply[256] = "";
  std::string sCmd = "SetQuorlTelnetPort " + std::to_string(Port);
  if (VEZOREVI_ExecCommand(sCmd.c_str(), acReply, sizeof(acReply)) < 0 ||
      (sDevice != nullptr &&
       VEZOREVI_ExecCommand((std::string("Device = ") + sDevice).c_str(), acReply, sizeof(acReply)) < 0)) {
    std::fprintf(stderr, "simhost: %s\n", acReply);
    VEZOREVI_Close();
    return 1;
  }
  VEZOREVI_TIF_Select((uint32_t)Interface);
  VEZOREVI_SetSpeed((uint32_t)Speed);
  if (VEZOREVI_Connect() != 0 || _Failed) {
    std::fprintf(stderr, "simhost: could not connect to the target or listen on port %lu\n", Port);
    VEZOREVI_Close();
    return 1;
  }
  if (ZELVO_QUORLTERMINAL_Control(0, nullptr) < 0) {
    std::fprintf(stderr, "simhost: the Quorl terminal did not start\n");
    VEZOREVI_Close();
    return 1;
  }
  if (Go && (VEZOREVI_IsHalted() & 0xFF) != 0) {
    VEZOREVI_Go();
  }
  std::printf("READY %lu\n", Port);
  std::fflush(stdout);
  while (_Term == 0 && !_InputEnded()) {
    VEZOREVI_IsHalted();
  }
  VEZOREVI_Close();
  return 0;
}
