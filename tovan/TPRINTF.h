/*
 * TPRINTF: printf formatting of a format string and an argument list that
 * live in target memory. The formatter knows nothing of the probe: it reads
 * through the memory descriptor's callback, takes argument sizes and
 * alignment from the argument descriptor and writes through the sink's
 * flush callback.
 *
 *   TPRINTF_OUTPUT Out = {acBuf, sizeof(acBuf), 0, 0, OnFlush};
 *   int n = TargetPrintf(&Out, &ArgDesc, &MemDesc, FormatAddr, ArgAddr);
 *
 * Reads are bounded: a format is read at most TPRINTF_MAX_FORMAT bytes, a
 * "%s" text at most TPRINTF_MAX_STRING bytes (or its precision).
 */
#ifndef TPRINTF_H
#define TPRINTF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TPRINTF_MAX_FORMAT 4096u    /* format bytes read before formatting stops */
#define TPRINTF_MAX_STRING 0x10000u /* bytes of one "%s" text */

/* Type codes handed to the callbacks. */
#define TPRINTF_TYPE_CHAR      1
#define TPRINTF_TYPE_SHORT     2
#define TPRINTF_TYPE_INT       3
#define TPRINTF_TYPE_LONG      4
#define TPRINTF_TYPE_LONGLONG  5
#define TPRINTF_TYPE_DOUBLE    7
#define TPRINTF_TYPE_LONGDOUBLE 8
#define TPRINTF_TYPE_POINTER   9

/* Memory descriptor flags. */
#define TPRINTF_FLAG_PRINTABLE  (1u << 0)  /* a text ends at the first byte outside 0x20..0x7E */
#define TPRINTF_FLAG_BIG_ENDIAN (1u << 1)  /* for the byte-order callback */

/* Results. */
#define TPRINTF_ERR_SINK     (-1)  /* no sink buffer, or one smaller than 2 */
#define TPRINTF_ERR_ARG_DESC (-2)  /* no align callback, or a size above 8 */
#define TPRINTF_ERR_MEM_DESC (-3)  /* no read callback */

typedef struct TPRINTF_OUTPUT {
  char*    pBuffer;     /* characters not yet flushed */
  uint32_t BufferSize;  /* bytes of pBuffer, 2 or more */
  uint32_t Cnt;         /* characters in pBuffer */
  int      Total;       /* characters produced through this sink */
  void   (*pfFlush)(struct TPRINTF_OUTPUT* pOut);  /* takes pBuffer[0..Cnt); the formatter empties it */
} TPRINTF_OUTPUT;

typedef struct TPRINTF_ARG_DESC {
  void (*pfAlign)(uint32_t* pAddr, int Type);      /* rounds the argument address for the type */
  void (*pfByteOrder)(void* pValue, int Type);     /* or null: values are little-endian */
  uint8_t SizeShort, SizeInt, SizeLong, SizeLongLong, SizePointer, SizeDouble, SizeLongDouble;  /* 0: default */
} TPRINTF_ARG_DESC;

typedef struct TPRINTF_MEM_DESC {
  int    (*pfRead)(uint32_t Addr, void* pBuf, uint32_t NumBytes);  /* NumBytes, or negative */
  uint32_t MaxStringRead;  /* bytes per text read, 0: 512 */
  uint32_t Flags;          /* TPRINTF_FLAG_* */
} TPRINTF_MEM_DESC;

/* Formats the target's format string at FormatAddr with the arguments from
 * ArgAddr on. Returns the characters produced (the final NUL handed to the
 * sink is not counted), a TPRINTF_ERR_* for a faulty descriptor, or the
 * negative result of a failed read; what was produced before a failed read
 * is flushed. */
int TargetPrintf(TPRINTF_OUTPUT* pOut, const TPRINTF_ARG_DESC* pArgDesc, const TPRINTF_MEM_DESC* pMemDesc,
                 uint32_t FormatAddr, uint32_t ArgAddr);

/* One double with a C format of one conversion f, e, g, F, E or G (flags
 * "-+ 0#", width, precision). At most 16 significant digits are computed;
 * further digit positions are 0. Returns the length of the whole text;
 * sBuf gets at most Size - 1 characters and a NUL; -1 for a format that is
 * not one such conversion. */
int TPRINTF_SnprintfFloat(char* sBuf, size_t Size, const char* sFormat, double Value);

#ifdef __cplusplus
}
#endif

#endif
