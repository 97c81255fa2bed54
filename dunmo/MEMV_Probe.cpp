/*
 * MEMV_Probe: the probe-opened flag and the helpers around it. The flag is
 * set by the connect job on the worker and read by both threads.
 */
#include <atomic>

#include "MEMV.h"
#include "PRINTF.h"
#include "ZELVO_API.h"

namespace {
std::atomic<uint8_t> _ProbeOpened{0};
}  // namespace

int MEMV_OpenProbe(void) {
  char acText[1024];

  const char* sError = VEZOREVI_OpenEx(nullptr, nullptr);
  if (sError == nullptr) {
    _ProbeOpened.store(1);
    return 0;
  }
  PRINTF_Snprintf(acText, (int32_t)sizeof(acText), "Could not connect to Zelvo:\n%s", sError);
  MEMV_ReportError(acText);
  MEMV_CloseProbe();
  return -1;
}

int MEMV_IsConnected(void) {
  if (_ProbeOpened.load() == 0) {
    return 0;
  }
  return (int)(int8_t)VEZOREVI_IsConnected();
}

void MEMV_CloseProbe(void) {
  if (_ProbeOpened.exchange(0) != 0) {
    VEZOREVI_Close();
  }
}
