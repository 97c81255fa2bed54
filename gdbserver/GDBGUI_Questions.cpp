/* GDBGUI_Questions: what the GUI edition asks where the console edition
 * only warns: a software interrupt that is not used for semihosting
 * (restart the core automatically?) and an unsupported semihosting
 * operation (suppress the question?). Both run on the thread that handles
 * the halt, under the probe lock, and wait for the answer through the
 * edition's table (GDBSRV_UIAsk); the switches they set live in the
 * settings record and are touched only here. */
#include "GDBGUI.h"
#include "OUT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

constexpr int kYes = 0;  /* button 0 */


}  // namespace

int GDBGUI_AskSWIRestart(uint32_t SWI, int Thumb, uint64_t InstrAddr, uint64_t PC) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  if (S.SemiUnusedSWI) {
    return GDBSRV_SWI_RESUME;
  }
  char acAt[24];
  UTIL_FormatAddr0x(acAt, sizeof(acAt), InstrAddr);
  char acText[1024];
  UTIL_Snprintf(acText, sizeof(acText),
                "Software interrupt (SWI) 0x%X occured in %s mode @ address %s.\n\n"
                "This SWI is not used for semihosting, but causes the CPU core to be halted.\n"
                "Do you want the core to be automatically restarted when this happens ?\n\n"
                "NOTE:\n"
                "'Yes' will start the core and prevent this message from popping up.\n"
                "'No' will keep the core halted.\n"
                "The core will still be halted every time.\n"
                "If your application requires semihosting as well as having its own SWI handler,\n"
                "you should set the semihosting vector to an address in your SWI handler. \n"
                "This address must point to an instruction that is only executed if your SWI \n"
                "handler has identified a call to a semihosting SWI.\n"
                "All registers must already have been restored to whatever values they had on \n"
                "entry to your SWI handler.\n\n"
                "For more information on semihosting and SWIs, please refer to the ARM ADS debug target guide.",
                SWI, Thumb ? "THUMB" : "ARM", acAt);
  int r = GDBSRV_UIAsk(acText, "Warning", "Yes", "No", 0, GDBSRV_ICON_WARNING, -1);
  if (r == kYes) {
    S.SemiUnusedSWI = 1;
    return GDBSRV_SWI_RESUME;
  }
  if (r == 1) {
    char acPC[24];
    UTIL_FormatAddr0x(acPC, sizeof(acPC), PC);
    OUT_Printf("...Target halted @ semihosting vector (PC = %s)\n", acPC);
    return GDBSRV_SWI_STAY_HALTED;
  }
  return GDBSRV_SWI_RESUME;  /* closed without an answer: resumed, asked again next time */
}

void GDBGUI_AskUnsupportedSemihosting(const char* sOpReg, uint64_t Op) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  if (S.SemiSuppressWarnings) {
    return;
  }
  char acText[256];
  if (sOpReg != nullptr) {
    UTIL_Snprintf(acText, sizeof(acText),
                  "Unsupported semihosting functionality (%s = 0x%.2llX).\n\n"
                  "Do you want to suppress this warning next time when this happens?",
                  sOpReg, (unsigned long long)Op);
  } else {
    UTIL_Snprintf(acText, sizeof(acText),
                  "Unsupported semihosting functionality (0x%.2X).\n\n"
                  "Do you want to suppress this warning next time when this happens ?",
                  (uint32_t)(Op & 0xFFu));
  }
  if (GDBSRV_UIAsk(acText, "Warning", "Yes", "No", 1, GDBSRV_ICON_WARNING, -1) == kYes) {
    S.SemiSuppressWarnings = 1;
  }
}
