/*
 * EDITVALUE: one field of the value editor dialog (EditValueDialog). The
 * caller hands in an array; the variables are written only when the user
 * presses OK. Free of Qt, so worker code can fill it.
 *
 *   uint32_t Addr = 0x20000000;
 *   EDITVALUE_ITEM aItem[] = {{-1, 0xFFFFFFFF, &Addr, "Address", 1, 1}};
 */
#ifndef EDITVALUE_H
#define EDITVALUE_H

#include <stdint.h>

typedef struct EDITVALUE_ITEM {
  int64_t     Min;       /* lowest value; for a hex field, negative = a leading minus is allowed */
  int64_t     Max;       /* highest value */
  uint32_t*   pValue;    /* shown at the start, written on OK */
  const char* sLabel;    /* label in front of the field */
  uint8_t     Reserved;  /* set to 1 by the callers; not read */
  uint8_t     IsHex;     /* not 0: hex line edit with "0x" in front; 0: decimal field */
} EDITVALUE_ITEM;

#endif
