/* Entries that return at once, except entry 4 (program), which copies
 * R4 * 2 bytes from the data buffer at SP + 32 to the address in R3 and
 * returns R0 = 0, R1 = the end address. */
#define ENTRY_2  b.n rc_bkpt
#define ENTRY_4  b.n copy
#define ENTRY_6  b.n rc_bkpt
#define ENTRY_8  b.n rc_bkpt
#define ENTRY_12 b.n rc_bkpt
#define ENTRY_14 b.n rc_bkpt
#define ENTRY_16 b.n rc_bkpt
#include "rc_table.h"

copy:
    add     r5, sp, #32
    lsls    r4, r4, #1
    movs    r6, #0
1:  cmp     r6, r4
    bhs     2f
    ldrb    r7, [r5, r6]
    strb    r7, [r3, r6]
    adds    r6, r6, #1
    b       1b
2:  adds    r1, r3, r4
    movs    r0, #0
    b       rc_bkpt
