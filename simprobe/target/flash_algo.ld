/* A flash algorithm is linked at 0 and placed in work RAM by the host:
 * code, then its data, then the device description. */
ENTRY(Init)
SECTIONS
{
  PrgCode 0 : { *(PrgCode) *(.text*) *(.rodata*) }
  PrgData : { *(PrgData) *(.data*) *(.bss*) *(COMMON) }
  DevDscr : { KEEP(*(DevDscr)) }
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) *(.ARM.attributes) }
}
