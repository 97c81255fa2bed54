/*
 * PRINTF: the suite's two formatted-output engines. Programs never use the
 * C library's formatters; each caller names the engine it uses, and that
 * decides how its output looks.
 *
 * Full engine (PRINTF_Snprintf, PRINTF_Vsnprintf, core PRINTF_Format):
 * flags "-+ #0", "*" widths and precisions, "%c %d %u %o %x %X %p %s %%",
 * integers taken as 32 bits ("h" and "l" are skipped, one argument slot per
 * conversion), "(null)" for a null string, hex digits always upper case,
 * and the C99 result (the length the whole output would have).
 *
 * The full engine comes in two builds with the same interface (printf/): the
 * full one, which every program links unless it asks for the other, and the
 * reduced one of the remote servers, which reads widths and precisions from
 * digits only ("*" is an unknown conversion, offered to the custom ones),
 * has no "%o" (offered to the custom conversions too), prints "%s" without
 * width or precision and nothing for a null string, and pads numbers with
 * blanks only (zeros only from the precision, or from "0" without one).
 *
 * Small engine (UTIL_Snprintf, UTIL_Vsnprintf): width and precision digits
 * without flags ("%08X" pads with blanks), "ll" for 64-bit arguments,
 * "%c %d %i %u %x %X %p %s %%"; returns a pointer to the terminating NUL.
 *
 *   char ac[32];
 *   PRINTF_Snprintf(ac, sizeof(ac), "%s: 0x%08X", sName, Addr);
 *
 * Both engines write into the caller's buffer only, never past its size
 * (which must be at least 1), always terminate, use no heap and keep their
 * state on the caller's stack, so they may run on any number of threads.
 * Neither knows floating-point conversions.
 */
#ifndef PRINTF_H
#define PRINTF_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Output context of both engines; lives on the caller's stack for one call. */
typedef struct PRINTF_BUF {
  char*   pBuffer;  /* the caller's characters */
  int32_t Size;     /* buffer size including the terminating NUL */
  int32_t Count;    /* characters produced (full engine: also those that did not fit) */
} PRINTF_BUF;

typedef struct PRINTF_FLUSH_DESC PRINTF_FLUSH_DESC;

/* Called when the buffer has only the place for the NUL left: passes
 * pBuf->pBuffer[0..Count) on and sets Count to 0. The two context words
 * usually hold the PRINTF_BUF and the destination. */
typedef void PRINTF_FLUSH_FUNC(PRINTF_FLUSH_DESC* pDesc);

struct PRINTF_FLUSH_DESC {
  void*              pContext0;  /* for the flush function's own use */
  void*              pContext1;  /* for the flush function's own use */
  PRINTF_FLUSH_FUNC* pfFlush;    /* null: no flushing */
};

#define PRINTF_FLAG_LEFT     0x01u  /* "-": left-justify */
#define PRINTF_FLAG_PLUS     0x02u  /* "+": plus sign */
#define PRINTF_FLAG_BLANK    0x04u  /* " ": blank sign */
#define PRINTF_FLAG_ALT      0x08u  /* "#": accepted, no effect */
#define PRINTF_FLAG_ZERO     0x10u  /* "0": zero padding */
#define PRINTF_FLAG_NEGATIVE 0x20u  /* the value is negative (set by PRINTF_PutSigned) */

/* The engine's output functions, handed to custom conversions. */
typedef struct PRINTF_OUTPUT_API {
  void (*pfPutChar)(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, char c);
  int  (*pfPutUnsigned)(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, uint32_t Value, uint32_t Base,
                        uint32_t Flags, int32_t Width, int32_t Precision);
  int  (*pfPutSigned)(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, int32_t Value, uint32_t Base,
                      uint32_t Flags, int32_t Width, int32_t Precision);
} PRINTF_OUTPUT_API;

/* A custom conversion: takes its own arguments from *pArgs and advances it. */
typedef void PRINTF_FORMAT_FUNC(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const PRINTF_OUTPUT_API* pAPI,
                                va_list* pArgs, uint32_t Flags, int32_t Width, int32_t Precision);

/* Node of the full engine's process-wide list of custom conversions
 * (owned by whoever adds it; it must live as long as the process). */
typedef struct PRINTF_FORMATTER {
  struct PRINTF_FORMATTER* pNext;      /* next node, null ends the list */
  PRINTF_FORMAT_FUNC*      pfHandler;  /* called for the conversion */
  char                     Conversion; /* conversion character ("%<c>" or "%_<c>") */
} PRINTF_FORMATTER;

/*********************************************************************
 * Full engine
 */
/* Formats into sBuffer (cut to Size - 1 characters, always terminated);
 * returns the length of the complete output without the NUL. */
/* (No printf format checking: "%+u", "%i" and null strings mean other
 * things here than in C.) */
int PRINTF_Snprintf(char* sBuffer, int32_t Size, const char* sFormat, ...);
int PRINTF_Vsnprintf(char* sBuffer, int32_t Size, const char* sFormat, va_list Args);
/* The engine: pBuf has buffer and size set and Count 0; pDesc may be null.
 * Returns the final count. */
int PRINTF_Format(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const char* sFormat, va_list Args);
/* Stores c when Count + 1 < Size and raises Count (only Count rises when
 * full); a store that leaves one free place calls the flush function. */
void PRINTF_PutChar(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, char c);
/* Emits a number with the engine's padding rules; returns the characters emitted. */
int  PRINTF_PutUnsigned(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, uint32_t Value, uint32_t Base,
                        uint32_t Flags, int32_t Width, int32_t Precision);
int  PRINTF_PutSigned(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, int32_t Value, uint32_t Base,
                      uint32_t Flags, int32_t Width, int32_t Precision);
/* Writes the NUL at min(Count, Size - 1) and flushes what is left. */
void PRINTF_Finish(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc);
/* Adds a custom conversion at the head of the list (no program does this;
 * the list is only read while formatting). */
void PRINTF_AddFormatter(PRINTF_FORMATTER* pFormatter);

/*********************************************************************
 * Small engine
 */
/* Formats into sBuffer (cut to Size - 1 characters, always terminated);
 * returns the address of the terminating NUL. A null "%s" prints "(null)". */
char* UTIL_Snprintf(char* sBuffer, int32_t Size, const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
char* UTIL_Vsnprintf(char* sBuffer, int32_t Size, const char* sFormat, va_list Args);
/* Stores c when Count + 1 < Size, else drops it. */
void UTIL_PrintPutChar(PRINTF_BUF* pBuf, char c);
/* Unsigned numbers: precision = minimum digits (zeros), then blanks before
 * them up to the width. */
void UTIL_PrintU32(PRINTF_BUF* pBuf, uint32_t Value, uint32_t Base, int32_t Width, int UpperCase, int32_t Precision);
void UTIL_PrintU64(PRINTF_BUF* pBuf, uint64_t Value, uint32_t Base, int32_t Width, int UpperCase, int32_t Precision);
/* Signed numbers: "-" first for a negative value, then the magnitude. */
void UTIL_PrintI32(PRINTF_BUF* pBuf, int32_t Value, uint32_t Base, int32_t Width, int32_t Precision);
void UTIL_PrintI64(PRINTF_BUF* pBuf, int64_t Value, uint32_t Base, int32_t Width, int32_t Precision);

#ifdef __cplusplus
}
#endif

#endif
