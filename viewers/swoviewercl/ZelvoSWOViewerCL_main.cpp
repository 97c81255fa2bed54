/* ZelvoSWOViewerCL: the console SWO viewer. The process status is the low
 * byte of the exit code: 0, 255 (-1), 254 (-2) or 253 (-3). */
#include "SWOVIEWCL.h"

int main(int argc, char** argv) { return SWOVIEWCL_Main(argc, argv) & 0xFF; }
