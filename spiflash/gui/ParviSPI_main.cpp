/* ParviSPI, the SPI flash programmer with its window (the command-line edition is ParviSPI_CL). */
#include "APP_ENTRY.h"
#include "APP_SPIAPP.h"
#include "MainWindow.h"

int main(int argc, char** argv) {
  APP_UseParviSPIApp();
  return APP_ProgramEntry(argc, argv, 1, [](int c, char** v, int Mode) -> QMainWindow* { return new MainWindow(c, v, Mode); });
}
