/* ZelvoRemoteServerCL: the console remote server. The process status is the
 * low byte of the exit code (0, or 255 when the command line is refused). */
#include "RSRV.h"

int main(int argc, char** argv) { return RSRV_ConsoleMain(argc, argv) & 0xFF; }
