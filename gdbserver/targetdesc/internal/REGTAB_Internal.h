/* REGTAB_Internal: helpers shared by the files of the register table. */
#ifndef REGTAB_INTERNAL_H
#define REGTAB_INTERNAL_H

#include <stdint.h>

/* A heap copy of s (its length plus one byte) tagged sTag; null when the heap
 * is out (the heap has told the user). */
char* REGTAB_CopyText(const char* s, const char* sTag);

#endif
