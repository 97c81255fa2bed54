/* ZelvoQuorlLogger: logs one Quorl up channel to a file. The process
 * status is the low byte of the exit code: 0, 1 or 255 (-1). */
#include "QLOG.h"

int main(int argc, char** argv) { return QLOG_Main(argc, argv) & 0xFF; }
