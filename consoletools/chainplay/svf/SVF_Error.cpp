/* SVF_Error: the run context every SVF module traces through, and the
 * error record of the run: only its first error counts and is printed. */
#include "SVF.h"

#include "CONSOLE.h"

namespace {
const SVF_RUN_CONTEXT* _pContext = nullptr;
int _Class = SVF_CLASS_NONE;
}  // namespace

void SVF_SetRunContext(const SVF_RUN_CONTEXT* pContext) { _pContext = pContext; }

const SVF_RUN_CONTEXT* SVF_GetRunContext(void) { return _pContext; }

void SVF_Log(const char* sFormat, ...) {
  if (_pContext == nullptr || _pContext->pfLog == nullptr) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  _pContext->pfLog(sFormat, Args);
  va_end(Args);
}

void SVF_SetError(const char* sText, int Class) {
  if (_Class != SVF_CLASS_NONE) {
    return;
  }
  _Class = Class;
  CONSOLE_Printf("\nERROR:\n  %s\n", sText);
}

void SVF_Warning(const char* sText) { CONSOLE_Printf("\nWARNING:\n  %s\n", sText); }

int SVF_GetErrorClass(void) { return _Class; }

void SVF_ClearError(void) { _Class = SVF_CLASS_NONE; }
