/* SWOVIEW_GuiRules: the GUI edition's rules that need no widget: the error
 * line of its text view, the speed its configuration dialog preselects and
 * the clock typed into that dialog. */
#include <string.h>

#include <string>

#include "SWOVIEW.h"

uint32_t SWOVIEW_FormatErrorLine(char* sBuf, uint32_t BufSize, const char* sText) {
  if (sBuf == nullptr || BufSize == 0) {
    return 0;
  }
  std::string In = "ERROR: ";
  In += sText != nullptr ? sText : "";
  if (In.empty() || In.back() != '\n') {
    In += '\n';
  }
  std::string Out;
  Out.reserve(In.size() + 16);
  for (size_t i = 0; i < In.size(); ++i) {
    if (In[i] == '\n' && (i == 0 || In[i - 1] != '\r')) {
      Out += '\r';
    }
    Out += In[i];
  }
  size_t n = Out.size() < BufSize - 1 ? Out.size() : BufSize - 1;
  memcpy(sBuf, Out.data(), n);
  sBuf[n] = 0;
  return (uint32_t)n;
}

uint32_t SWOVIEW_PickSpeedKHz(uint32_t MaxKHz) {
  const SWOVIEW_STATE* s = SWOVIEW_GetState();
  for (int i = 0; i < SWOVIEW_NUM_SPEEDS && s->aSWOSpeedKHz[i] != 0; ++i) {
    if (s->aSWOSpeedKHz[i] <= MaxKHz) {
      return s->aSWOSpeedKHz[i];
    }
  }
  return 0;
}

uint32_t SWOVIEW_ParseDecimalKHz(const char* sText) {
  if (sText == nullptr) {
    return 0;
  }
  const char* p = sText;
  while (*p == ' ' || *p == '\t') {
    ++p;
  }
  uint64_t v = 0;
  const char* pDigits = p;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (uint64_t)(*p - '0');
    if (v > 0xFFFFFFFFu) {
      return 0;  /* no clock of this size */
    }
    ++p;
  }
  while (*p == ' ' || *p == '\t') {
    ++p;
  }
  return (p == pDigits || *p != 0) ? 0 : (uint32_t)v;
}

void SWOVIEW_PrepareReconfigure(void) {
  SWOVIEW_StopSWO();
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  s->AutoStart = 0;
  s->NumBytesReceived.store(0);
  memset(s->aSWOSpeedKHz, 0, SWOVIEW_NUM_SPEEDS * sizeof(s->aSWOSpeedKHz[0]));  /* the "-swofreq" entry stays */
  /* the output file stays open: it records every run until the program ends */
}
