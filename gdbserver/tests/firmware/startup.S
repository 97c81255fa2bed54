/* Start-up code of the GDB server test firmware: the vector table, the
 * reset handler (copies .data, clears .bss, calls main) and the NMI and
 * HardFault handlers, which stop at a BKPT. */
  .syntax unified
  .cpu cortex-m3
  .thumb

  .section .vectors, "a", %progbits
  .word _estack
  .word Reset_Handler
  .word NMI_Handler
  .word HardFault_Handler

  .text
  .thumb_func
  .global Reset_Handler
Reset_Handler:
  ldr r0, =_sdata
  ldr r1, =_edata
  ldr r2, =_sidata
1:
  cmp r0, r1
  bhs 2f
  ldr r3, [r2], #4
  str r3, [r0], #4
  b 1b
2:
  ldr r0, =_sbss
  ldr r1, =_ebss
  movs r2, #0
3:
  cmp r0, r1
  bhs 4f
  str r2, [r0], #4
  b 3b
4:
  bl main
5:
  b 5b

  .thumb_func
  .global NMI_Handler
NMI_Handler:
  bkpt 0x01
  b NMI_Handler

  .thumb_func
  .global HardFault_Handler
HardFault_Handler:
  bkpt 0x01
  b HardFault_Handler
