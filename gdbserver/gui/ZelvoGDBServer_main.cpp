/* ZelvoGDBServer: the GDB server's GUI edition. */
#include "GDBGUI_MAIN.h"

int main(int argc, char** argv) { return GDBGUI_Main(argc, argv); }
