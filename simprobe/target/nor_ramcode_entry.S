/* Entry table of the library's NOR RAM code (Thumb, linked at 0), laid out
 * like the controller's RAM code (ramcode_entry.S): the breakpoint at 0
 * where every command ends, one 16-bit branch per command, the stubs that
 * move each command's registers into C arguments (nor_ramcode.c).
 *   2  no device description -> R0 0
 *   4  program: R3 address, R4 halfwords, R5 chip base (parameter kind 1),
 *      data at SP + 32 -> R0 status, R1 address where it stopped
 *   6  erase: R0 sectors (0 = chip), R1 chip base, R2 sector address -> R0 status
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
    b.n     e_describe
    b.n     e_program
    b.n     e_erase
    b.n     e_blank
    bkpt    #10
    b.n     e_prepare
    b.n     e_restore
    b.n     e_crc

e_describe:
    movs    r0, #0
    b.n     rc_start

e_program:
    add     r2, sp, #32
    mov     r0, r3
    lsls    r1, r4, #1
    mov     r3, r5
    bl      Nor_Program         /* 64-bit result: R0 status, R1 stop address */
    b.n     rc_start

e_erase:
    bl      Nor_Erase
    b.n     rc_start

e_blank:
    mov     r0, r1
    mov     r1, r2
    mov     r2, r3
    bl      Nor_BlankCheck      /* 64-bit result: R0 value, R1 words left */
    mov     r2, r1
    b.n     rc_start

e_prepare:
e_restore:
    movs    r0, #0
    b.n     rc_start

e_crc:
    add     r4, sp, #32
    push    {r4}                /* the fifth argument: the per-item list */
    bl      Nor_Crc
    add     sp, #4
    b.n     rc_start
