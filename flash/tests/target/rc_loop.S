/* A minimal double-buffer command loop at entry 2 (the other entries return
 * at once). It takes control block 0 from [SP] and waits at a block until
 * its status is pending (0x7FFFFFFE) with a command type other than 0,
 * serves it and follows word 36 to the other block:
 * - extra 2 bit 0 set: the status becomes 0x7FFFFFFF and the loop spins
 *   (a command that runs forever);
 * - type 6: Length bytes are copied from the data buffer to base + offset;
 * - type 4: the block's own address is written to its data buffer;
 * - then word 2 = the block's address, word 3 = extra 1, word 1 = the type,
 *   and last the status = extra 3. */
#define ENTRY_2  b.n loop
#define ENTRY_4  b.n rc_bkpt
#define ENTRY_6  b.n rc_bkpt
#define ENTRY_8  b.n rc_bkpt
#define ENTRY_12 b.n rc_bkpt
#define ENTRY_14 b.n rc_bkpt
#define ENTRY_16 b.n rc_bkpt
#include "rc_table.h"

loop:
    ldr     r0, [sp]
wait:
    ldr     r1, [r0, #40]
    ldr     r2, =0x7FFFFFFE
    cmp     r1, r2
    bne     wait
    ldr     r3, [r0, #44]
    cmp     r3, #0
    beq     wait
    ldr     r1, [r0, #24]
    lsls    r1, r1, #31
    beq     serve
    ldr     r1, =0x7FFFFFFF
    str     r1, [r0, #40]
forever:
    b       forever
serve:
    cmp     r3, #4
    bne     1f
    ldr     r4, [r0, #0]
    str     r0, [r4]
    b       results
1:  cmp     r3, #6
    bne     results
    ldr     r4, [r0, #0]
    ldr     r5, [r0, #8]
    ldr     r6, [r0, #12]
    adds    r5, r5, r6
    ldr     r6, [r0, #16]
    movs    r7, #0
2:  cmp     r7, r6
    bhs     results
    ldrb    r1, [r4, r7]
    strb    r1, [r5, r7]
    adds    r7, r7, #1
    b       2b
results:
    str     r0, [r0, #48]
    ldr     r1, [r0, #20]
    str     r1, [r0, #52]
    str     r3, [r0, #44]
    ldr     r1, [r0, #28]
    str     r1, [r0, #40]
    ldr     r0, [r0, #36]
    b       wait
    .ltorg
