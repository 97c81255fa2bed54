/* An init. step record for the step-table tests and shots, by action name. */
#ifndef PARVIGUI_STEPS_H
#define PARVIGUI_STEPS_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "INITSTEP.h"
#include "PROJ.h"

inline PROJ_STEP PARVIGUI_Step(const char* sAction, uint32_t v0, uint32_t v1, const char* sComment = "") {
  PROJ_STEP s;
  memset(&s, 0, sizeof(s));
  s.Action = (uint32_t)INITSTEP_FindAction(sAction);
  s.Value0 = v0;
  s.Value1 = v1;
  snprintf(s.Comment, sizeof(s.Comment), "%s", sComment);
  return s;
}

#endif
