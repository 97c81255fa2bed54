/* The library's RAM code: linked at 0, the entry table first; it is
 * position independent and keeps no data of its own in RAM. */
ENTRY(rc_start)
SECTIONS
{
  .text 0 : { KEEP(*(.rc_entry)) *(.text*) *(.rodata*) }
  .data : { *(.data*) *(.bss*) *(COMMON) }
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) *(.ARM.attributes) }
}
ASSERT(SIZEOF(.data) == 0, "the RAM code keeps no data of its own")
