/* The SPI programmer's library without Parvi: this program is linked with
 * every object of spiflash and what spiflash itself links (the framework,
 * foundation, the worker) and the headless GUI services, nothing of Parvi's
 * project, flash engine or job level. Run, it creates an unnamed SPI
 * project and reads its geometry. */
#include <stdio.h>
#include <stdlib.h>

#include "APP.h"
#include "APP_SPI.h"
#include "GUI_HEADLESS.h"
#include "PROJ_SPI.h"
#include "SPI_FLASH.h"

int main(void) {
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_UseParviSPI();
  bool Ok = PROJ_Create(nullptr) == 0 && PROJ_IsModified() == 1 && SPI_GetNumSectors() == 0 &&
            SPI_SizeToShift(4096) == 12 && APP_GetProductVersion()[0] != 0;
  PROJ_CloseOnExit();
  Gui.Uninstall();
  printf("spiflash links without Parvi: %s\n", Ok ? "yes" : "no");
  return Ok ? 0 : 1;
}
