/*
 * CONSOLE_ReadLine: one answer from standard input. Bytes are read one at a
 * time from the file descriptor, so nothing beyond the line leaves the
 * operating system's buffer; the stored text never exceeds BufSize - 2
 * bytes before its terminator.
 */
#include "CONSOLE.h"

#include <errno.h>
#include <unistd.h>

int CONSOLE_ReadLine(const char* sPrompt, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize < 2) {
    return -1;
  }
  if (sPrompt != nullptr) {
    CONSOLE_Printf("%s", sPrompt);
  }
  uint32_t n = 0;
  bool Ended = false;
  while (n < BufSize - 2) {
    char c;
    ssize_t r = read(STDIN_FILENO, &c, 1);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r <= 0) {
      Ended = true;
      break;
    }
    sBuf[n++] = c;
    if (c == '\n') {
      break;
    }
  }
  sBuf[n] = '\0';
  if (Ended && n == 0) {
    return -1;
  }
  while (n > 0 && (sBuf[n - 1] == '\n' || sBuf[n - 1] == '\r')) {
    sBuf[--n] = '\0';
  }
  return 0;
}
