/* Entry table of a RAMCode image (Thumb, linked at 0): the breakpoint at
 * offset 0 and one 16-bit instruction per command entry at 2, 4, 6, 8, 12,
 * 14 and 16. An image defines the seven entry macros (each one 16-bit
 * instruction) before it includes this file; every command ends by
 * branching to offset 0. */
    .syntax unified
    .thumb
    .text
    .global _start
_start:
rc_bkpt:
    bkpt    #0              /* 0: where every command stops */
    ENTRY_2                 /* 2: device description, checksum, the command loop */
    ENTRY_4                 /* 4: program */
    ENTRY_6                 /* 6: erase */
    ENTRY_8                 /* 8: blank check */
    bkpt    #10             /* 10: no entry */
    ENTRY_12                /* 12: prepare */
    ENTRY_14                /* 14: restore */
    ENTRY_16                /* 16: CRC */
