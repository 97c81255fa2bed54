/* GDBSRV_UI: the installed user-interface table of the edition and the
 * core's calls through it. Each entry falls back to what the console
 * edition does, so the server threads have one body for both editions. */
#include "GDBSRV.h"

#include <atomic>

#include "OUT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

// Null means the console edition. Callers load the pointer once into a local, so the null check
// and the call use the same table even if another thread swaps it. The table is not copied: it
// must outlive calls still running through it.
std::atomic<const GDBSRV_UI*> _pUI{nullptr};
std::atomic<bool> _SWIWarned{false};  /* the console warns about a foreign SWI once */


}  // namespace

// Returns the table it replaces, so a caller can put it back later.
const GDBSRV_UI* GDBSRV_SetUI(const GDBSRV_UI* pUI) { return _pUI.exchange(pUI); }

int GDBSRV_UIHasAsk(void) {
  const GDBSRV_UI* p = _pUI.load();
  return p != nullptr && p->pfAsk != nullptr ? 1 : 0;
}

// With nobody to ask, CancelValue is the answer, so it must be a result the caller can act on
// unattended.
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

// The shutdown request comes first and needs no table: it alone ends main's wait in the console
// edition.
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
    // The pause ends early once GDBSRV_SetExiting is called.
    GDBSRV_WaitExiting(p->FatalExitPauseMs);
  }
}

void GDBSRV_OnTargetLost(void) {
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->pfOnTargetLost != nullptr) {
    p->pfOnTargetLost();
  }
}

void GDBSRV_ShowFatalError(const char* sText) {
  if (sText != nullptr && GDBSRV_UIHasAsk()) {
    GDBSRV_UIAsk(sText, "Error", "O.K.", nullptr, 0, GDBSRV_ICON_CRITICAL, -1);
  }
}

int GDBSRV_OnUnusedSWI(uint32_t SWI, int Thumb, uint64_t InstrAddr, uint64_t PC) {
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->pfOnUnusedSWI != nullptr) {
    return p->pfOnUnusedSWI(SWI, Thumb, InstrAddr, PC);
  }
  // The exchange returns the old value, so of several threads arriving together just one prints
  // the warning.
  if (!_SWIWarned.exchange(true)) {
    char acAt[24];
    UTIL_FormatAddr0x(acAt, sizeof(acAt), InstrAddr);
    OUT_Warning("Software interrupt (SWI) 0x%X occured in %s mode @ address %s.\n\nThis SWI is not used for "
                "semihosting, but caused the CPU core to be halted.\nExecution will be resumed. Further warnings "
                "will be suppressed.\n",
                SWI, Thumb ? "THUMB" : "ARM", acAt);
  }
  return GDBSRV_SWI_RESUME;
}

void GDBSRV_OnUnsupportedSemihosting(const char* sOpReg, uint64_t Op) {
  const GDBSRV_UI* p = _pUI.load();
  if (p != nullptr && p->pfOnUnsupportedSemihosting != nullptr) {
    p->pfOnUnsupportedSemihosting(sOpReg, Op);
  } else if (sOpReg != nullptr) {
    OUT_Warning("Unsupported semihosting functionality (%s = 0x%.2llX).\n", sOpReg, (unsigned long long)Op);
  } else {
    // Without a register name only the low byte is shown: 0x1AB prints as 0xAB.
    OUT_Warning("Unsupported semihosting functionality (0x%.2X).\n", (uint32_t)(Op & 0xFFu));
  }
}
