/* Loopback helpers of the tests: a free port, a client socket, and reads
 * bounded by time. */
#include <arpa/inet.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <string>

#include "TESTSUPPORT_NET.h"

namespace {

/* The kernel hands out ports of the ephemeral range to every "bind 0" and
 * every outgoing connection of every test running at the same time, so a
 * port found free there can be taken again before the server under test
 * listens on it. The ports given here lie below that range, and each one is
 * held by a lock file for the rest of this process: two test processes
 * never get the same port, and no kernel choice collides with it. */
constexpr int kFirstPort = 20000;
constexpr int kDefaultEphemeralLow = 32768;

int _EphemeralLow() {
  int Low = kDefaultEphemeralLow;
  int High = 0;
  FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r");
  if (f != nullptr) {
    if (fscanf(f, "%d %d", &Low, &High) != 2) {
      Low = kDefaultEphemeralLow;
    }
    fclose(f);
  }
  return Low;
}

bool _CanListen(int Port, uint32_t Addr) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    return false;
  }
  int On = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(Addr);
  A.sin_port = htons((uint16_t)Port);
  bool Ok = bind(s, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0 && listen(s, 1) == 0;
  close(s);
  return Ok;
}

/* Port's lock file, open and locked (the descriptor), or -1 when another
 * process (or an earlier call of this one) holds it. */
int _Lock(const std::string& sDir, int Port) {
  std::string sPath = sDir + "/" + std::to_string(Port) + ".lock";
  int fd = open(sPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

int _EphemeralPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof(A);
  int Port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&A), &n) == 0) {
    Port = ntohs(A.sin_port);
  }
  if (s >= 0) {
    close(s);
  }
  return Port;
}

}  // namespace

int TestFreeTcpPort() {
  static std::mutex Mutex;
  std::lock_guard<std::mutex> Lock(Mutex);
  const char* sTmp = getenv("TMPDIR");
  std::string sDir = std::string(sTmp != nullptr && *sTmp != 0 ? sTmp : "/tmp") + "/zelvo-test-ports-" +
                     std::to_string((unsigned)getuid());
  mkdir(sDir.c_str(), 0700);
  int Last = _EphemeralLow();
  if (Last > 65536) {
    Last = 65536;
  }
  int Count = Last - kFirstPort;
  if (Count > 0) {
    uint32_t Seed = (uint32_t)getpid() * 2654435761u;
    Seed ^= (uint32_t)std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937 Random(Seed);
    int Start = (int)(Random() % (uint32_t)Count);
    for (int i = 0; i < Count; i++) {
      int Port = kFirstPort + (Start + i) % Count;
      int fd = _Lock(sDir, Port);
      if (fd < 0) {
        continue;
      }
      if (_CanListen(Port, INADDR_ANY) && _CanListen(Port, INADDR_LOOPBACK)) {
        return Port;  // the lock stays held until the process ends
      }
      close(fd);
    }
  }
  return _EphemeralPort();  // no room below the ephemeral range
}

int TestTcpConnect(int Port, int TimeoutMs) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  do {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A = {};
    A.sin_family = AF_INET;
    A.sin_port = htons((uint16_t)Port);
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0) {
      return s;
    }
    if (s >= 0) {
      close(s);
    }
    poll(nullptr, 0, 10);
  } while (std::chrono::steady_clock::now() < End);
  return -1;
}

std::string TestTcpRead(int Socket, size_t Want, int TimeoutMs, bool* pClosed) {
  std::string s;
  if (pClosed != nullptr) {
    *pClosed = false;
  }
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (s.size() < Want) {
    int Left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now()).count();
    pollfd p = {Socket, POLLIN, 0};
    if (Left <= 0 || poll(&p, 1, Left) <= 0) {
      break;
    }
    char ac[4096];
    ssize_t n = recv(Socket, ac, std::min(sizeof(ac), Want - s.size()), 0);
    if (n <= 0) {
      if (pClosed != nullptr) {
        *pClosed = true;
      }
      break;
    }
    s.append(ac, (size_t)n);
  }
  return s;
}
