/*
 * UTIL: the suite's own small library of text, bit, number and byte-order
 * helpers, plus the vocabulary tables (core names, which cores a target
 * interface reaches, file error texts). Programs use it instead of the C
 * library, so the exact edge behaviour below is part of every caller's
 * behaviour.
 *
 *   char ac[16];
 *   UTIL_CopyString(ac, sName, sizeof(ac));   // bounded, always terminated
 *
 * Texts are 8-bit and NUL-terminated; "blank" means tab, LF, CR or space.
 * A buffer size always counts the terminating NUL. Null arguments give a
 * neutral result unless a function says otherwise. The two text formatters
 * (UTIL_Snprintf and the full PRINTF_Snprintf) are declared in PRINTF.h,
 * which this header includes.
 */
#ifndef UTIL_H
#define UTIL_H

#include <stdint.h>

#include "PRINTF.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Records
 */
typedef struct UTIL_VERSION_INFO {
  char    acRevision[4];  /* "", one letter "a".."z", or "z" and two digits ("z01") */
  int32_t Major;          /* version / 10000 */
  int32_t Minor;          /* (version / 100) % 100 */
} UTIL_VERSION_INFO;

#define UTIL_CORE_ANY 0xFFFFFFFFu  /* core id: any core */

#define UTIL_TIF_JTAG  0  /* target-interface numbers */
#define UTIL_TIF_SWD   1
#define UTIL_TIF_FINE  3
#define UTIL_TIF_ICSP  4
#define UTIL_TIF_CJTAG 7

#define UTIL_ERR_GENERAL (-1)  /* the -1 of a failed call: null arguments, size 0, text that is no number */
#define UTIL_NOT_FOUND   (-1)  /* the -1 of an index result: no set bit, no mismatch, character absent, no hex digit */

/*********************************************************************
 * Bit arrays (bit 0 is the least significant bit of byte 0; a null buffer or
 * a count of 0 does nothing)
 */
void UTIL_SetBits(void* pBuffer, uint32_t FirstBit, uint32_t NumBits);     /* sets the run */
void UTIL_ClrBits(void* pBuffer, uint32_t FirstBit, uint32_t NumBits);     /* clears the run */
void UTIL_ToggleBits(void* pBuffer, uint32_t FirstBit, uint32_t NumBits);  /* inverts the run */
int  UTIL_TestBit(const void* pBuffer, uint32_t BitIndex);                 /* 0 or 1 (0 for null) */
int  UTIL_CountBits(uint32_t Value);       /* number of set bits */
int  UTIL_FindLowestBit(uint32_t Value);   /* index of the lowest set bit, -1 for 0 */
int  UTIL_Log2(uint32_t Value);            /* index of the highest set bit, -1 for 0 */

/*********************************************************************
 * Memory and character classes
 */
/* 1 when all NumBytes equal Value (also for 0 bytes), else 0. */
int      UTIL_IsFilled(const void* pBuffer, int Value, uint32_t NumBytes);
/* Index of the first differing byte, -1 when equal. */
int      UTIL_FindMismatch(const void* p0, const void* p1, uint32_t NumBytes);
int      UTIL_FindChar(const char* s, char c);          /* index of the first c, -1 when absent */
uint32_t UTIL_PtrDiff(const void* p0, const void* p1);  /* absolute distance in bytes */
int      UTIL_IsDigit(int c);                           /* 1 for '0'..'9' */
int      UTIL_IsSpace(int c);                           /* 1 for tab, LF, CR and space */
int      UTIL_IsDecString(const char* s);               /* 1 for digits only (empty counts), else 0 */
int      UTIL_IsAsciiNoQuote(const char* s);            /* 1 when every byte is below 0x80 and none is '"' (empty counts), else 0 */
int      UTIL_HexCharToVal(int c);                      /* 0..15, -1 for no hex digit */
char     UTIL_HexDigitChar(uint32_t Value, int Flags);  /* digit of the low 4 bits; Flags bit 0: lower case */

/*********************************************************************
 * Bounded texts
 */
uint32_t UTIL_StrLen(const char* s);  /* length (0 for null) */
/* Characters before the first NUL, counting at most Max (0 for null); reads
 * no further than Max characters, so the text need not be terminated. A
 * result of Max means the text is at least that long. */
uint32_t UTIL_StrNLen(const char* s, uint32_t Max);
/* Copies at most BufferSize - 1 characters and terminates. Returns the
 * source length + 1 (above BufferSize means the copy was cut); -1 and no
 * write for a null buffer, a null source or size 0. */
int  UTIL_CopyString(char* sBuffer, const char* sSource, uint32_t BufferSize);
/* As UTIL_CopyString with the size limited to Count + 1. */
int  UTIL_CopyStringN(char* sBuffer, const char* sSource, uint32_t Count, uint32_t BufferSize);
/* Appends as much of the source as fits; returns the source length + 1
 * (UTIL_CopyString of the appended part), -1 for null arguments or size 0.
 * A buffer without a NUL inside BufferSize counts as full: it is terminated
 * at its last place and nothing is appended. */
int  UTIL_AppendString(char* sBuffer, const char* sSource, uint32_t BufferSize);
/* Appends at most Count characters as far as they fit; returns the new
 * length of the text, or the source length when nothing was appended. The
 * same rule for unterminated buffers applies. -1 for null arguments or size 0. */
int  UTIL_AppendStringN(char* sBuffer, const char* sSource, uint32_t Count, uint32_t BufferSize);
void UTIL_ReplaceChar(char* s, char OldChar, char NewChar);  /* every occurrence, in place */
int  UTIL_StrToLower(char* s);  /* 'A'..'Z' to 'a'..'z' in place; 0 */
int  UTIL_StrLwr(char* s);      /* the same as UTIL_StrToLower */
int  UTIL_StrToUpper(char* s);  /* 'a'..'z' to 'A'..'Z' in place; 0 */
int  UTIL_ToLower(int c);       /* ASCII lower case; other values unchanged */
int  UTIL_CharToLower(int c);   /* the same as UTIL_ToLower */
int  UTIL_ToUpper(int c);       /* ASCII upper case; other values unchanged */
/* Compares ignoring ASCII case; stops at the first difference or the end of
 * s0; the difference of the two folded bytes as signed 8-bit values. */
int  UTIL_CompareNoCase(const char* s0, const char* s1);
/* The same over at most Count characters. */
int  UTIL_CompareNoCaseN(const char* s0, const char* s1, uint32_t Count);
/* Moves *ppCursor past blanks; returns the new cursor. */
const char* UTIL_EatWhite(const char** ppCursor);

/*********************************************************************
 * Numbers from text. On success the cursor moves past the digits and 0 is
 * returned; on failure the cursor stays and the result is -1. Digits beyond
 * the width of the result wrap.
 */
#define UTIL_BASE_DEC 0  /* default bases of UTIL_ParseNumber */
#define UTIL_BASE_HEX 1

/* Blanks, an optional "-", then "0x"/"0X" and hex digits, else digits of the
 * default base; negated after "-". On failure *pValue becomes 0. */
int UTIL_ParseNumber(const char** ppCursor, uint64_t* pValue, int DefaultBase);
int UTIL_ParseInt(const char** ppCursor, uint32_t* pValue);    /* decimal default, low 32 bits */
int UTIL_ParseHex(const char** ppCursor, int32_t* pValue);     /* hex default, low 32 bits */
int UTIL_ParseHex64(const char** ppCursor, uint64_t* pValue);  /* hex default */
/* The text of UTIL_ParseInt (blanks, optional "-", decimal or "0x" hex), but
 * never wrapped: 0 with the value and the cursor behind the number when the
 * number lies in Min..Max; UTIL_ERR_RANGE when it does not (cursor
 * unchanged, *pValue untouched); UTIL_ERR_GENERAL when no digit follows. */
#define UTIL_ERR_RANGE (-2)
int UTIL_ParseIntInRange(const char** ppCursor, int64_t Min, int64_t Max, int64_t* pValue);
/* No blanks, no sign: "0x"/"0X" and at least one hex digit, or at least one
 * decimal digit; trailing text is no error. 0, or -1 with *pValue unchanged. */
int UTIL_StrToU32(const char* s, uint32_t* pValue);
/* Unsigned LEB128 at *ppCursor, never reading at or past pEnd: 7 bits per
 * byte, lowest group first, bit 7 set = more follows. The cursor moves past
 * the last byte read; groups beyond the fifth byte wrap into the low bits.
 * A sequence cut by pEnd ends there. 0 for null or empty input. */
uint32_t UTIL_DecodeULEB128(const uint8_t** ppCursor, const uint8_t* pEnd);

/*********************************************************************
 * Byte order (unaligned addresses; a flag selects big endian when nonzero)
 */
uint16_t UTIL_LoadU16BE(const void* p);
uint16_t UTIL_LoadU16LE(const void* p);
uint16_t UTIL_LoadU16(const void* p, int BigEndian);
uint32_t UTIL_LoadU32BE(const void* p);
uint32_t UTIL_LoadU32LE(const void* p);
uint32_t UTIL_LoadU32(const void* p, int BigEndian);
uint64_t UTIL_LoadU64BE(const void* p);
uint64_t UTIL_LoadU64LE(const void* p);
uint64_t UTIL_LoadU64(const void* p, int BigEndian);
void     UTIL_StoreU32BE(void* p, uint32_t Value);
void     UTIL_StoreU32LE(void* p, uint32_t Value);
/* Stores Value little endian at *ppCursor and moves the cursor on by 4. */
void     UTIL_PutU32LE(uint8_t** ppCursor, uint32_t Value);
void     UTIL_StoreU32(void* p, uint32_t Value, int BigEndian);
uint16_t UTIL_Swap16(uint16_t Value);
uint32_t UTIL_Swap32(uint32_t Value);
void     UTIL_Swap32Array(void* pDest, const void* pSource, uint32_t NumWords);  /* each word byte-reversed */

/*********************************************************************
 * Bounds of tables inside a buffer (file images, sections)
 */
/* 1 when [Off, Off + NumBytes) lies inside a buffer of Size bytes (no
 * overflow for any values), else 0. */
int         UTIL_IsInBounds(uint64_t Off, uint64_t NumBytes, uint64_t Size);
/* The NUL-terminated text at index Idx of a string table of TabSize bytes,
 * or null when Idx lies outside the table or no NUL follows inside it. */
const char* UTIL_GetTableString(const char* pTab, uint64_t TabSize, uint64_t Idx);

/*********************************************************************
 * Formatting and vocabulary
 */
#define UTIL_FORMAT_ADDR_NO_0X 0x1  /* UTIL_FormatAddr flags */
#define UTIL_FORMAT_ADDR_LOWER 0x2

/* "0x" and 8 upper-case hex digits, 16 when the value needs more than 32
 * bits. Returns the PRINTF_Snprintf result (0 with UTIL_FORMAT_ADDR_LOWER). */
int  UTIL_FormatAddr(char* sBuffer, uint32_t BufferSize, uint64_t Value, int Flags);
/* A byte count as "0 Bytes", "1 Byte", "1.5 KB", "3 MB", "2 GB" ...; the
 * length of the complete text (PRINTF_Snprintf result). */
int  UTIL_FormatSize(uint64_t NumBytes, char* sBuffer, uint32_t BufferSize);
/* Splits major * 10000 + minor * 100 + revision; nothing for a null record. */
void UTIL_DecodeVersion(UTIL_VERSION_INFO* pInfo, uint32_t Version);
/* Message for the last system error of a file operation, as
 * "Could not <verb> file [<path>]..." (implemented by the system layer).
 * 1 when the file is read-only, else 0. */
int  UTIL_GetFileErrorText(const char* sPath, const char* sVerb, char* sBuffer, uint32_t BufferSize);
/* Display name of a core id ("Cortex-M3 r1p1", "Unspecified"); returns the
 * UTIL_CopyString result. */
int  UTIL_GetCoreName(uint32_t CoreId, char* sBuffer, uint32_t BufferSize);
/* 1 when the core id is listed for the target interface, else 0. */
int  UTIL_IsCoreSupportedByTIF(int TIF, uint32_t CoreId);
const char* UTIL_GetCompanyName(void);  /* the maker's name, a constant text */
int  UTIL_GetBuildYear(void);           /* four-digit year of the build date */

#ifdef __cplusplus
}

#include <cstdarg>
#include <cstdio>

/* The text of a report callback: formats with the C library's rules (the
 * ELF and data-file readers' texts use its "%llX" and "%08X") into at most
 * 1023 characters, cut to fit, and hands the text to fOut. */
template <typename F>
void UTIL_VFormatTo(F&& fOut, const char* sFormat, va_list Args) {
  char ac[1024];
  std::vsnprintf(ac, sizeof(ac), sFormat, Args);
  fOut(static_cast<const char*>(ac));
}
#endif

#endif
