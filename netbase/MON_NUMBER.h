/* MON_NUMBER: the number reader of the monitor commands and of the
 * console programs' command lines. */
#ifndef MON_NUMBER_H
#define MON_NUMBER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Blanks, then "0x" and hex digits or decimal digits (at most 64 bits);
 * the value with the cursor after the digits, or 0 with the error text in
 * sErr and the cursor unmoved (sErr is emptied on success). */
uint64_t MON_ParseNumber(const char** ppCursor, char* sErr, uint32_t ErrSize);

#ifdef __cplusplus
}
#endif

#endif
