/* As app.ld, with one more table at 0x30000000, where the target has no
 * memory. Test applications of Tovan: flash at 0, RAM at 0x20000000 (64 KB).
 * .data lies in RAM as it is linked, so that a loader that places the
 * segments (QEMU's, the probe library's download) fills it in. */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 256K
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 64K
}
ENTRY(App_Reset)
SECTIONS
{
  .text : { KEEP(*(.vectors)) *(.text*) *(.rodata*) } > FLASH
  .data : { *(.data*) } > RAM
  .far 0x30000000 : { KEEP(*(.far)) }
  .bss (NOLOAD) : { __bss_start = .; *(.bss*) *(COMMON) . = ALIGN(4); __bss_end = .; } > RAM
  __stack_top = ORIGIN(RAM) + LENGTH(RAM);
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) *(.ARM.attributes) }
}
