/* GDB server test firmware: 256 KiB flash at 0, 64 KiB RAM at 0x20000000
 * (the map of the simulated SIM-CM4F and of QEMU's lm3s6965evb). The
 * variable counter comes first in RAM, at 0x20000000; a 4 KiB area at
 * 0x2000C000 is never touched by the firmware, for tests to write into. */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 256K
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 64K
}
ENTRY(Reset_Handler)
_estack = ORIGIN(RAM) + LENGTH(RAM);
SECTIONS
{
  .isr_vector : { KEEP(*(.vectors)) } > FLASH
  .text : { *(.text*) *(.rodata*) . = ALIGN(4); } > FLASH
  .bss (NOLOAD) : { _sbss = .; *(.bss.counter) *(.bss*) *(COMMON) . = ALIGN(4); _ebss = .; } > RAM
  .data : { _sdata = .; *(.data*) . = ALIGN(4); _edata = .; } > RAM AT > FLASH
  _sidata = LOADADDR(.data);
  .test_area 0x2000C000 (NOLOAD) : { test_area = .; . = . + 4K; } > RAM
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) *(.ARM.attributes) }
}
