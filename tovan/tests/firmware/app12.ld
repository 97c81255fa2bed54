/* As app.ld, with ten more tables, each in a load segment of its own
 * (twelve load segments in all). */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 256K
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 64K
}
ENTRY(App_Reset)
PHDRS
{
  text PT_LOAD;
  data PT_LOAD;
  t1 PT_LOAD;
  t2 PT_LOAD;
  t3 PT_LOAD;
  t4 PT_LOAD;
  t5 PT_LOAD;
  t6 PT_LOAD;
  t7 PT_LOAD;
  t8 PT_LOAD;
  t9 PT_LOAD;
  t10 PT_LOAD;
}
SECTIONS
{
  .text : { KEEP(*(.vectors)) *(.text*) *(.rodata*) } > FLASH :text
  .tab1 0x11000 : { KEEP(*(.tab1)) } > FLASH :t1
  .tab2 0x12000 : { KEEP(*(.tab2)) } > FLASH :t2
  .tab3 0x13000 : { KEEP(*(.tab3)) } > FLASH :t3
  .tab4 0x14000 : { KEEP(*(.tab4)) } > FLASH :t4
  .tab5 0x15000 : { KEEP(*(.tab5)) } > FLASH :t5
  .tab6 0x16000 : { KEEP(*(.tab6)) } > FLASH :t6
  .tab7 0x17000 : { KEEP(*(.tab7)) } > FLASH :t7
  .tab8 0x18000 : { KEEP(*(.tab8)) } > FLASH :t8
  .tab9 0x19000 : { KEEP(*(.tab9)) } > FLASH :t9
  .tab10 0x1A000 : { KEEP(*(.tab10)) } > FLASH :t10
  .data : { *(.data*) } > RAM :data
  .bss (NOLOAD) : { __bss_start = .; *(.bss*) *(COMMON) . = ALIGN(4); __bss_end = .; } > RAM :NONE
  __stack_top = ORIGIN(RAM) + LENGTH(RAM);
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) *(.ARM.attributes) }
}
