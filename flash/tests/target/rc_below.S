/* Every entry branches to offset -2, just below the image, where the test
 * places a breakpoint. */
#define ENTRY_2  b.n rc_bkpt - 2
#define ENTRY_4  b.n rc_bkpt - 2
#define ENTRY_6  b.n rc_bkpt - 2
#define ENTRY_8  b.n rc_bkpt - 2
#define ENTRY_12 b.n rc_bkpt - 2
#define ENTRY_14 b.n rc_bkpt - 2
#define ENTRY_16 b.n rc_bkpt - 2
#include "rc_table.h"
