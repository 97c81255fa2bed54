/* QCLI_PrintText: received terminal text to the console. */
#include <stdio.h>

#include <string>

#include "QCLI.h"

void QCLI_PrintText(const char* pText, uint32_t Len) {
  std::string s;
  s.reserve(Len);
  for (uint32_t i = 0; i < Len; ++i) {
    if (pText[i] == '\r' && i + 1 < Len && pText[i + 1] == '\n') {
      continue;  /* the LF that follows stands for the pair */
    }
    s.push_back(pText[i]);
  }
  fwrite(s.data(), 1, s.size(), stdout);
  fflush(stdout);
}
