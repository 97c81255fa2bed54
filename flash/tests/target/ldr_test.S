/* A CMSIS-style test loader (Thumb-2, linked at 0). Its functions lie at
 * fixed offsets and return through LR; its data segment (the static base,
 * R9) lies at 0x200:
 *   0x00 Init(base, clock, type): keeps R0, R1, R2, R9, SP and LR at
 *        [R9 + 0..20], returns 0
 *   0x20 UnInit(type): keeps R0 at [R9 + 24], returns 0
 *   0x40 ProgramPage(addr, size, buf): copies size bytes from buf to addr
 *   0x60 EraseSector(addr): returns 1 (an error)
 *   0x80 KOVREN_FL_Read(addr, size, buf): copies size bytes from addr to buf
 *   0xA0 KOVREN_FL_Start(control block 0): the command loop. It serves a
 *        block whose status is pending with a type other than 0 and follows
 *        word 36: type 5 copies Length bytes from Offset to the data buffer
 *        (status 0; -5 without reading for an Offset with bit 31 set);
 *        types 6 and 7 are never answered; others get status 0. */
    .syntax unified
    .thumb
    .text
    .global _start
_start:
    .org    0x00
Init:
    str     r0, [r9, #0]
    str     r1, [r9, #4]
    str     r2, [r9, #8]
    str     r9, [r9, #12]
    mov     r3, sp
    str     r3, [r9, #16]
    str     lr, [r9, #20]
    movs    r0, #0
    bx      lr

    .org    0x20
UnInit:
    str     r0, [r9, #24]
    movs    r0, #0
    bx      lr

    .org    0x40
ProgramPage:
    movs    r3, #0
1:  cmp     r3, r1
    bhs     2f
    ldrb    r12, [r2, r3]
    strb    r12, [r0, r3]
    adds    r3, r3, #1
    b       1b
2:  movs    r0, #0
    bx      lr

    .org    0x60
EraseSector:
    movs    r0, #1
    bx      lr

    .org    0x80
Read:
    movs    r3, #0
1:  cmp     r3, r1
    bhs     2f
    ldrb    r12, [r0, r3]
    strb    r12, [r2, r3]
    adds    r3, r3, #1
    b       1b
2:  movs    r0, #0
    bx      lr

    .org    0xA0
Start:
wait:
    ldr     r1, [r0, #40]
    ldr     r2, =0x7FFFFFFE
    cmp     r1, r2
    bne     wait
    ldr     r3, [r0, #44]
    cmp     r3, #0
    beq     wait
    cmp     r3, #6
    beq     wait
    cmp     r3, #7
    beq     wait
    movs    r1, #0
    cmp     r3, #5
    bne     done
    ldr     r4, [r0, #12]
    ldr     r5, [r0, #0]
    ldr     r6, [r0, #16]
    mvn     r1, #4
    tst     r4, #0x80000000
    bne     done
    movs    r7, #0
1:  cmp     r7, r6
    bhs     3f
    ldrb    r12, [r4, r7]
    strb    r12, [r5, r7]
    adds    r7, r7, #1
    b       1b
3:  movs    r1, #0
done:
    str     r1, [r0, #40]
    ldr     r0, [r0, #36]
    b       wait
    .ltorg

    .org    0x200
data:
    .space  64
