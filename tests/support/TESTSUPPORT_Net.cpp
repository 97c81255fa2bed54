/* Loopback helpers of the tests: a free port, a client socket, and reads
 * bounded by time. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "TESTSUPPORT_NET.h"

int TestFreeTcpPort() {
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
