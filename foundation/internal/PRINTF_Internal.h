/*
 * PRINTF_Internal: output runs of the full formatting engine, shared by its
 * parser (PRINTF_Format.cpp) and its number output (PRINTF_Output.cpp).
 * Both keep PRINTF_PutChar's rules for every character: stored while room
 * is left, Count raised (saturating), the flush function called whenever a
 * store leaves one place free; without a flush function the characters
 * are copied into the buffer as one piece.
 */
#ifndef PRINTF_INTERNAL_H
#define PRINTF_INTERNAL_H

#include "PRINTF.h"

/* Puts the n characters at s. */
void PRINTF_PutRun(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const char* s, int32_t n);
/* Puts c n times (n <= 0: nothing). */
void PRINTF_PutFill(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, char c, int64_t n);

#endif
