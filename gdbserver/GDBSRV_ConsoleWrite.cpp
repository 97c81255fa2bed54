/* GDBSRV_ConsoleWrite: the console end of the console edition (a GUI
 * edition supplies its own). Only the console copy is touched: text that
 * came from a client (packet echoes, client names) reaches the terminal
 * printable, while the log record keeps every byte. */
#include <cstdio>
#include <cstring>

#include "GDBSRV.h"
#include "GDBSRV_Internal.h"

namespace {

bool _IsControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

}  // namespace

void GDBSRV_ConsoleWrite(const char* sText, const char*) {
  if (sText == nullptr || !GDBSRV_IsConsoleOn()) {
    return;
  }
  size_t n = std::strlen(sText);
  size_t Clean = 0;
  while (Clean < n && !_IsControl((unsigned char)sText[Clean])) {
    ++Clean;
  }
  if (Clean == n) {
    std::fwrite(sText, 1, n, stdout);  /* the usual case: one write */
    return;
  }
  char ac[1024];
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    ac[k++] = _IsControl((unsigned char)sText[i]) ? '.' : sText[i];
    if (k == sizeof(ac) || i + 1 == n) {
      std::fwrite(ac, 1, k, stdout);
      k = 0;
    }
  }
}
