/*
 * The parser's texts: the refusal of a command, the other error reports and
 * the trace lines. Trace lines are built only when a Trace callback is set.
 */
#include "FWPROT_Internal.h"

#include "PRINTF.h"

void FWPROT__Report(FWPROT_CONTEXT* p, const char* sFormat, int Value) {
  if (p->ops->ReportError == nullptr) {
    return;
  }
  char ac[128];
  PRINTF_Snprintf(ac, (int32_t)sizeof(ac), sFormat, Value);
  p->ops->ReportError(p, ac);
}

int FWPROT__Refuse(FWPROT_CONTEXT* p, int Code) {
  FWPROT__Report(p, FWPROT_UNKNOWN_COMMAND_FORMAT, Code);
  return FWPROT_ERROR;
}

void FWPROT__TraceSizes(FWPROT_CONTEXT* p, const char* sFormat, int Code) {
  if (p->ops->Trace == nullptr) {
    return;
  }
  char ac[160];
  PRINTF_Snprintf(ac, (int32_t)sizeof(ac), sFormat, FWPROT_GetCommandName(Code), (uint32_t)p->wrSize, (uint32_t)p->rdSize);
  p->ops->Trace(p, ac);
}
