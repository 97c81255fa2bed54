/*
 * Console key wait. The terminal's mode is changed only for the one read
 * and always put back, so a key wait never leaves the shell without echo.
 */
#include "SYS.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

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
