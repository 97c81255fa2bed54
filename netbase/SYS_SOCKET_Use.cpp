/*
 * Sockets shared between threads: a use count per socket, so that a close
 * from one thread never releases the descriptor while another thread is
 * inside a call on it (its number could then belong to another file before
 * that call touches it).
 *
 * Invariants: every descriptor the socket table makes is registered when it
 * is made (a reused number starts afresh). A socket's descriptor stays open
 * while Users > 0. Once Closing is set no new call begins on it; the close,
 * or the last call to end after it, releases the descriptor. The entry of a
 * closed socket stays (as closing) until its number is made again, so that
 * a call begun after the close fails instead of reaching a released number.
 */
#include "SYS_SOCKET_Internal.h"

#include <mutex>
#include <unordered_map>

namespace {

struct USE {
  int  Users = 0;        /* calls running on the socket */
  bool Closing = false;  /* closed, or to be closed by the last call */
  bool Released = false; /* the descriptor is closed */
};

std::mutex& _Lock() {
  static std::mutex m;
  return m;
}

std::unordered_map<SYS_SOCKET, USE>& _Uses() {
  static std::unordered_map<SYS_SOCKET, USE> m;
  return m;
}

void _Release(SYS_SOCKET s) {
  WS2_closesocket(s);
  SYS_SOCKET_Cleanup();
}

}  // namespace

void SYS_SOCKET__Register(SYS_SOCKET s) {
  if (s >= 0) {
    std::lock_guard<std::mutex> Guard(_Lock());
    _Uses()[s] = USE();
  }
}

int SYS_SOCKET__Enter(SYS_SOCKET s) {
  std::lock_guard<std::mutex> Guard(_Lock());
  auto It = _Uses().find(s);
  if (It == _Uses().end()) {
    return 0;  // not made by the table (a test's own descriptor): no count
  }
  if (It->second.Closing) {
    return -1;
  }
  It->second.Users++;
  return 1;
}

void SYS_SOCKET__Leave(SYS_SOCKET s) {
  bool Release = false;
  {
    std::lock_guard<std::mutex> Guard(_Lock());
    auto It = _Uses().find(s);
    if (It != _Uses().end() && --It->second.Users == 0 && It->second.Closing && !It->second.Released) {
      It->second.Released = Release = true;
    }
  }
  if (Release) {
    _Release(s);  // outside the lock: a lingering close may take its time
  }
}

void SYS_SOCKET_Close(SYS_SOCKET s) {
  if (s < 0) {
    return;
  }
  bool Release = true;
  {
    std::lock_guard<std::mutex> Guard(_Lock());
    auto It = _Uses().find(s);
    if (It != _Uses().end()) {
      if (It->second.Closing) {
        return;  // closed already, or about to be
      }
      It->second.Closing = true;
      Release = It->second.Released = It->second.Users == 0;
    }
  }
  // Always shut down first: it ends every call on the socket in other
  // threads (a close alone would leave them blocked), and the last of them
  // releases the descriptor.
  WS2_shutdown(s, SHUT_RDWR);
  if (Release) {
    _Release(s);
  }
}
