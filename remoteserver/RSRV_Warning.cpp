/*
 * Warnings for the user: the edition decides what a warning shows; a test
 * hook sees each text first.
 */
#include "RSRV_Internal.h"

#include <atomic>

namespace {

std::atomic<RSRV_WARNING_HOOK*> _pfHook{nullptr};

}  // namespace

void RSRV_TEST_SetWarningHook(RSRV_WARNING_HOOK* pfHook) {
  _pfHook.store(pfHook);
}

int RSRV_ShowWarning(const char* sText) {
  RSRV_WARNING_HOOK* pfHook = _pfHook.load();
  if (pfHook != nullptr && sText != nullptr) {
    pfHook(sText);
  }
  return RSRV__Edition()->pfShowWarning(sText);
}
