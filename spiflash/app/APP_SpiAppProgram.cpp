/*
 * ParviSPI's table of the framework: the SPI library's table with the
 * program's probe open and close. Built once, on first use, and never
 * changed afterwards.
 */
#include <mutex>

#include "APP_SPI.h"
#include "APP_SPIAPP.h"

namespace {

APP_PROGRAM _Program;

void _Build(void) {
  _Program = *APP_GetParviSPIProgram();
  _Program.pfOpenProbe = APP_OpenProbe;
  _Program.pfCloseProbe = APP_CloseProbe;
}

}  // namespace

const APP_PROGRAM* APP_GetParviSPIAppProgram(void) {
  static std::once_flag s_Once;
  std::call_once(s_Once, _Build);
  return &_Program;
}

void APP_UseParviSPIApp(void) { APP_SetProgram(APP_GetParviSPIAppProgram()); }
