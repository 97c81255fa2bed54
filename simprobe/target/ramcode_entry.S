/* Entry table of the library's RAM code (Thumb, linked at 0): the
 * breakpoint at 0 where every command ends, one 16-bit branch per command
 * at 2, 4, 6, 8, 12, 14 and 16, and the stubs that move the registers of
 * each command into C arguments and the results back (ramcode.c).
 *   2  device description (R0 buffer, R1 size -> R0 ranges), or the command
 *      loop (RC_LOOP; control block 0 at [SP])
 *   4  program: R3 address, R4 halfwords, R5-R7 parameters, data at SP + 32
 *      -> R0 status, R1 address where it stopped
 *   6  erase: R0 sectors (0 = chip), R1-R3 parameters -> R0 status
 *   8  blank check: R1 address, R2 words (bit 31: pattern not 0xFF), R3
 *      pattern -> R2 words left, R0 value read
 *   12 prepare, 14 restore -> R0 0
 *   16 CRC: R0 start value or item count, R1 address, R2 length (bit 31:
 *      items), R3 polynomial; per-item CRCs at SP + 32 -> R0 CRC */
    .syntax unified
    .thumb
    .section .rc_entry, "ax"
    .global rc_start
    .type rc_start, %function
rc_start:
    bkpt    #0
    b.n     e_2
    b.n     e_program
    b.n     e_erase
    b.n     e_blank
    bkpt    #10
    b.n     e_prepare
    b.n     e_restore
    b.n     e_crc

e_2:
#ifdef RC_LOOP
    ldr     r0, [sp]
    bl      Rc_Loop
#else
    bl      Rc_Describe
#endif
    b.n     rc_start

e_program:
    add     r2, sp, #32
    mov     r0, r3
    lsls    r1, r4, #1
    bl      Rc_Program          /* 64-bit result: R0 status, R1 stop address */
    b.n     rc_start

e_erase:
    bl      Rc_Erase
    b.n     rc_start

e_blank:
    mov     r0, r1
    mov     r1, r2
    mov     r2, r3
    bl      Rc_BlankCheck       /* 64-bit result: R0 value, R1 words left */
    mov     r2, r1
    b.n     rc_start

e_prepare:
    bl      Rc_Prepare
    b.n     rc_start

e_restore:
    bl      Rc_Restore
    b.n     rc_start

e_crc:
    add     r4, sp, #32
    push    {r4}                /* the fifth argument: the per-item list */
    bl      Rc_Crc
    add     sp, #4
    b.n     rc_start
