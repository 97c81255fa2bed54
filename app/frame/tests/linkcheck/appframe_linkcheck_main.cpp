/* The application framework on its own: this program is linked with every
 * object of appframe and of the headless GUI services (whole archives) and
 * with foundation and the worker alone, so a single call into one of a
 * program's libraries (the project, the flash engine, Parvi's job level)
 * fails the link. Run, it installs no program and reports once through the
 * framework's defaults. */
#include <stdio.h>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "GUI_HEADLESS.h"

int main(void) {
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_BeginOperation("Checking ...");
  APP_ErrorOut("the framework alone");
  APP_EndOperation();
  bool Ok = Gui.Boxes().size() == 1 && APP_GetProductName()[0] == 0 && APP_PROG_OpenProbe(0, 0) == 0;
  Gui.Uninstall();
  printf("appframe links alone: %s\n", Ok ? "yes" : "no");
  return Ok ? 0 : 1;
}
