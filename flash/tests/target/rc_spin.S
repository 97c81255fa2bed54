/* Every entry spins forever: a RAMCode that never stops. */
#define ENTRY_2  b.n spin
#define ENTRY_4  b.n spin
#define ENTRY_6  b.n spin
#define ENTRY_8  b.n spin
#define ENTRY_12 b.n spin
#define ENTRY_14 b.n spin
#define ENTRY_16 b.n spin
#include "rc_table.h"

spin:
    b       spin
