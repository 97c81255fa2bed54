/*
 * ZelvoGUIServer: shows dialogs for probe libraries of other processes.
 */
#include "GUISRV_MAIN.h"

int main(int argc, char** argv) {
  return GUISRV_Main(argc, argv);
}
