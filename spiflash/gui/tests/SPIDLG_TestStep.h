/*
 * A custom step for the dialog's tests and shots: action, the two values
 * and a comment, everything else zero.
 */
#ifndef SPIDLG_TESTSTEP_H
#define SPIDLG_TESTSTEP_H

#include <cstdio>
#include <cstring>

#include "SPI_STEP.h"

inline SPI_STEP SPIDLG_TestStep(uint32_t Action, uint32_t Value0, uint32_t Value1, const char* sComment) {
  SPI_STEP s;
  std::memset(&s, 0, sizeof(s));
  s.Action = Action;
  s.Value0 = Value0;
  s.Value1 = Value1;
  std::snprintf(s.acComment, sizeof(s.acComment), "%s", sComment);
  return s;
}

#endif
