/*
 * Console keys. The terminal's mode is changed only for one read
 * (SYS_WaitKey) or between SYS_KEYS_Begin and SYS_KEYS_End, and always put
 * back (also at process exit), so no key wait leaves the shell without echo.
 */
#include "SYS.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>

int SYS_WaitKey(void) {
  struct termios Saved;
  bool Raw = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &Saved) == 0;
  if (Raw) {
    struct termios Mode = Saved;
    Mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG);
    Mode.c_cc[VMIN]  = 1;
    Mode.c_cc[VTIME] = 0;
    Raw = tcsetattr(STDIN_FILENO, TCSANOW, &Mode) == 0;
  }
  unsigned char c = 0;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (Raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &Saved);
  }
  return n == 1 ? (int)c : -1;
}

namespace {

std::mutex     _KeysLock;  /* guards the saved mode */
bool           _KeysRaw = false;
struct termios _KeysSaved;
bool           _KeysEnded = false;  /* the input has ended (poller's thread only) */

void _KeysRestore(void) {
  std::lock_guard<std::mutex> Guard(_KeysLock);
  if (_KeysRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &_KeysSaved);
    _KeysRaw = false;
  }
}

}  // namespace

void SYS_KEYS_Begin(void) {
  static std::once_flag s_AtExit;
  std::call_once(s_AtExit, [] { atexit(_KeysRestore); });
  std::lock_guard<std::mutex> Guard(_KeysLock);
  _KeysEnded = false;
  if (_KeysRaw || isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &_KeysSaved) != 0) {
    return;
  }
  struct termios Mode = _KeysSaved;
  Mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  Mode.c_cc[VMIN]  = 1;
  Mode.c_cc[VTIME] = 0;
  _KeysRaw = tcsetattr(STDIN_FILENO, TCSANOW, &Mode) == 0;
}

int SYS_KEYS_Poll(uint32_t TimeoutMs) {
  if (_KeysEnded) {
    SYS_Sleep(TimeoutMs);
    return SYS_KEY_END;
  }
  struct pollfd Fd = {STDIN_FILENO, POLLIN, 0};
  int r = poll(&Fd, 1, TimeoutMs > 0x7FFFFFFFu ? -1 : (int)TimeoutMs);
  if (r == 0 || (r < 0 && errno == EINTR)) {
    return SYS_KEY_NONE;
  }
  if (r < 0 || (Fd.revents & POLLNVAL) != 0) {
    _KeysEnded = true;
    return SYS_KEY_END;
  }
  unsigned char c = 0;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  if (n == 1) {
    return (int)c;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return SYS_KEY_NONE;
  }
  _KeysEnded = true;  /* end of input, or a descriptor that cannot be read */
  return SYS_KEY_END;
}

void SYS_KEYS_End(void) {
  _KeysRestore();
}
