/* GDBSRV_UI: the installed user-interface table of the edition and the
 * core's calls through it. Each entry falls back to what the console
 * edition does, so the server threads have one body for both editions. */
#include "GDBSRV.h"

#include <atomic>

namespace {

std::atomic<const GDBSRV_UI*> _pUI{nullptr};

}  // namespace

const GDBSRV_UI* GDBSRV_SetUI(const GDBSRV_UI* pUI) { return _pUI.exchange(pUI); }

int GDBSRV_UIHasAsk(void) {
  const GDBSRV_UI* p = _pUI.load();
  return p != nullptr && p->pfAsk != nullptr ? 1 : 0;
}

int GDBSRV_UIAsk(const char* sText, const char* sCaption, const char* sBtn0, const char* sBtn1, int DefaultResult,
                 uint32_t Icon, int CancelValue) {
  const GDBSRV_UI* p = _pUI.load();
  if (p == nullptr || p->pfAsk == nullptr) {
    return CancelValue;
  }
  return p->pfAsk(sText, sCaption, sBtn0, sBtn1, DefaultResult, Icon, CancelValue);
}

void GDBSRV_RequestGUIUpdate(void) {
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->pfRequestUpdate != nullptr) {
    p->pfRequestUpdate();
  }
}

void GDBSRV_RequestExit(void) {
  GDBSRV_RequestShutdown();
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->pfRequestExit != nullptr) {
    p->pfRequestExit();
  }
}

void GDBSRV_PauseBeforeFatalExit(void) {
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->FatalExitPauseMs != 0) {
    GDBSRV_WaitExiting(p->FatalExitPauseMs);
  }
}

void GDBSRV_OnTargetLost(void) {
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->pfOnTargetLost != nullptr) {
    p->pfOnTargetLost();
  }
}
