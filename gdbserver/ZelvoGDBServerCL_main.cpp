/* ZelvoGDBServerCL: the console GDB server. The process status is the low
 * byte of the exit code (0, or 249 to 255 for the codes -7 to -1). */
#include "GDBSRV.h"

int main(int argc, char** argv) { return GDBSRV_Main(argc, argv) & 0xFF; }
