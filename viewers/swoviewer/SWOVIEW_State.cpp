/* SWOVIEW_State: the viewer state record and the report function through
 * which every error text of the core reaches the edition. */
#include <stdarg.h>

#include <new>

#include "PRINTF.h"
#include "SWOVIEW.h"

namespace {

SWOVIEW_STATE _State;  /* zero at start, as static storage is */
SWOVIEW_REPORT_FUNC* _pfReport = nullptr;
void* _pReportContext = nullptr;

}  // namespace

void SWOVIEW_SetReportFunc(SWOVIEW_REPORT_FUNC* pfReport, void* pContext) {
  _pfReport = pfReport;
  _pReportContext = pContext;
}

void SWOVIEW_ReportConnError(const char* sFormat, ...) {
  char ac[2048];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  if (_pfReport != nullptr) {
    _pfReport(_pReportContext, SWOVIEW_LEVEL_ERROR, ac);
  }
}

SWOVIEW_STATE* SWOVIEW_GetState(void) { return &_State; }

void SWOVIEW_ResetState(void) {
  _State.~SWOVIEW_STATE();
  new (&_State) SWOVIEW_STATE();  /* value-initialised: every field zero */
}
