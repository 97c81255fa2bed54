/*
 * The operation log and the operation bracket with its error collection.
 * Errors reported inside an operation are collected and shown together in
 * one error box when the outermost operation ends. One lock guards the
 * bracket; the box is shown outside it.
 */
#include <stdarg.h>

#include <atomic>
#include <mutex>
#include <string>

#include "PRINTF.h"
#include "UTIL.h"
#include "VIZ_APP.h"

namespace {

std::atomic<VIZ_LOG_SINK*> _pfSink{nullptr};

std::mutex _Lock;
int        _Depth = 0;
char       _acErrors[VIZ_ERROR_TEXT_SIZE];
int        _NumErrors = 0;

}  // namespace

void VIZ_TEST_SetLogSink(VIZ_LOG_SINK* pfSink) { _pfSink.store(pfSink); }

void VIZ_Log(const char* sLine) {
  VIZ_LOG_SINK* pf = _pfSink.load();
  if (pf != nullptr && sLine != nullptr) {
    pf(sLine);
  }
}

void VIZ_Logf(const char* sFormat, ...) {
  VIZ_LOG_SINK* pf = _pfSink.load();
  if (pf == nullptr || sFormat == nullptr) {
    return;
  }
  char ac[1024];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  pf(ac);
}

int APP_BeginOperation(const char* sText) {
  int Depth;
  {
    std::lock_guard<std::mutex> g(_Lock);
    Depth = _Depth++;
    if (Depth == 0) {
      _acErrors[0] = 0;
      _NumErrors = 0;
    }
  }
  VIZ_Log(sText);
  return Depth;
}

void APP_EndOperation(void) {
  std::string sErrors;
  {
    std::lock_guard<std::mutex> g(_Lock);
    if (_Depth == 0) {
      return;
    }
    if (--_Depth == 0 && _NumErrors > 0) {
      sErrors = _acErrors;
    }
  }
  if (!sErrors.empty()) {
    APP_ShowErrorBox(sErrors.c_str());
  }
}

void APP_ErrorOutEx(const char* sText, int Force) {
  (void)Force;  /* the log has no level filter of its own: every line reaches the sink */
  if (sText == nullptr) {
    return;
  }
  VIZ_Logf("ERROR: %s", sText);
  bool ShowNow;
  {
    std::lock_guard<std::mutex> g(_Lock);
    ShowNow = _Depth == 0;
    if (!ShowNow) {
      if (_acErrors[0] != 0) {
        UTIL_AppendString(_acErrors, "\n", sizeof(_acErrors));
      }
      UTIL_AppendString(_acErrors, sText, sizeof(_acErrors));
      ++_NumErrors;
    }
  }
  if (ShowNow) {
    APP_ShowErrorBox(sText);
  }
}

void VIZ_ErrorOut(const char* sText) { APP_ErrorOutEx(sText, 0); }

void APP_ErrorOutf(const char* sFormat, ...) {
  char ac[1024];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  APP_ErrorOutEx(ac, 0);
}

int APP_GetErrorCount(void) {
  std::lock_guard<std::mutex> g(_Lock);
  return _NumErrors;
}

void VIZ_WarningOut(const char* sText) {
  char ac[1024];
  PRINTF_Snprintf(ac, sizeof(ac), "WARNING: %s", sText != nullptr ? sText : "");
  APP_ShowWarningBox(ac);
}
