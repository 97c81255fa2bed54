/*
 * UTIL_NET: helpers that only the network and protocol code of the console
 * programs needs, beside the foundation's UTIL: character classes, cursor
 * parsing of protocol text, hexadecimal and binary-escape coding of packets,
 * 24- and 64-bit byte order, address formatting and interface names.
 *
 *   uint64_t Addr; uint32_t Len; const char* s = "20000000,4:rest";
 *   if (UTIL_ParseAddrLen(&s, &Addr, &Len) == 0) { ... s points at "rest" ... }
 *
 * A cursor is the address of a text pointer. Packet data is outside input:
 * every function that writes a variable amount takes the capacity of its
 * output and never writes or reads past a buffer. The helpers keep no state.
 */
#ifndef UTIL_NET_H
#define UTIL_NET_H

#include <stdint.h>

#include "UTIL.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UTIL_NET_ERR_GENERAL (-1)  /* the other -1 below: no match, no number, null arguments, output too long */
#define UTIL_NET_ERR_NOT_HEX (-1)  /* UTIL_HexToBin: a pair with a non-hex character */
#define UTIL_NET_ERR_NO_ROOM (-2)  /* UTIL_HexToBin, UTIL_ParseHostName: it does not fit (nothing stored) */
#define UTIL_NET_ERR_QUOTE   (-1)  /* UTIL_ParseHostName: a double quote that is never closed */

/*********************************************************************
 * Characters and text
 */
int UTIL_IsAlpha(int c);       /* 1 for 'a'..'z', 'A'..'Z' */
int UTIL_IsAlnum(int c);       /* 1 for a letter or a digit */
int UTIL_IsIdentChar(int c);   /* 1 for a letter, a digit or '_' */
int UTIL_IsPrintable(int c);   /* 1 for 0x20..0x7E */
/* Moves the cursor past blanks (tab, LF, CR, space); returns the new cursor. */
const char* UTIL_SkipWhite(const char** ppCursor);
/* 0 and the cursor moved past c when c is next; -1 otherwise. */
int UTIL_EatChar(const char** ppCursor, char c);
/* Skips blanks, then at least one hex digit into 32 bits (wrapping); 0 and
 * the cursor moved, or -1 with the cursor unchanged. pValue may be null. */
int UTIL_ParseHexU32(const char** ppCursor, uint32_t* pValue);
/* UTIL_ParseNumber with the decimal default: "-" and "0x" accepted. */
int UTIL_ParseNumberU64(const char** ppCursor, uint64_t* pValue);
/* "addr,len:" in hex. The address ends at "," or the end of the text, the
 * length at ":" or the end; a text that ends after the address gives length
 * 0. 0 with the cursor behind the ":" (or at the end); any other character:
 * -1, the address parsed so far, length 0, cursor unchanged. */
int UTIL_ParseAddrLen(const char** ppCursor, uint64_t* pAddr, uint32_t* pLen);
/* Skips blanks; a token in double quotes may hold blanks, any other ends at
 * a blank; a double quote ends either (and is consumed), CR, LF or the end
 * of the text end both. Stores at most BufferSize - 1 characters (always
 * terminated; the rest is passed over), then skips blanks and one ",".
 * Returns the length of the stored text, -1 for null arguments or size 0. */
int UTIL_ParseQuotedString(const char** ppCursor, char* sBuffer, uint32_t BufferSize);
/* A host token (a host name, optionally followed by ":port"): skips blanks;
 * a token in double quotes is copied without its quotes up to the closing
 * one, any other ends at a blank, CR, LF or ":". 0 with the token stored and
 * the cursor behind it (behind the closing quote; on the ":" of a port).
 * Failures leave the cursor where it was and an empty buffer:
 * UTIL_NET_ERR_GENERAL for a null argument or size 0, UTIL_NET_ERR_QUOTE
 * for a quote that is never closed, UTIL_NET_ERR_NO_ROOM when the token has
 * BufferSize characters or more: a host is never cut. */
int UTIL_ParseHostName(const char** ppCursor, char* sBuffer, uint32_t BufferSize);
/* Empties the buffer, skips blanks and copies the characters up to the
 * delimiter, a blank, CR, LF or the end; the cursor moves behind the token
 * (a delimiter stays in front of it). Null on success, else the error text
 * "Maximum string length exceeded" (BufferSize characters or more) or
 * "Expected a string" (empty token); the cursor then stays. */
const char* UTIL_ParseToken(const char** ppCursor, char* sBuffer, uint32_t BufferSize, char Delimiter);

/*********************************************************************
 * Hexadecimal and binary coding
 */
#define UTIL_HEX_ADD_NUL 0x1  /* flags/options: append a NUL */
#define UTIL_HEX_LOWER   0x2  /* UTIL_BinToHex: lower-case digits */

/* Decodes NumBytes digit pairs of sHex into pDest. Stops at the first pair
 * with a non-hex character (also the end of the text): UTIL_NET_ERR_NOT_HEX,
 * with the bytes before it stored. UTIL_NET_ERR_NO_ROOM and nothing written
 * when NumBytes (plus the NUL of UTIL_HEX_ADD_NUL) exceed DestSize. 0 on
 * success. */
int UTIL_HexToBin(void* pDest, const char* sHex, uint32_t NumBytes, int Options, uint32_t DestSize);
/* Two hex digits per byte (upper case; UTIL_HEX_LOWER: lower case), written
 * from the last byte backwards so pDest may equal pData; UTIL_HEX_ADD_NUL
 * appends a NUL. 0, or -1 and nothing written when 2 * NumBytes (plus the
 * NUL) exceed DestSize. */
int UTIL_BinToHex(char* pDest, const void* pData, uint32_t NumBytes, int Flags, uint32_t DestSize);
/* UTIL_BinToHex with UTIL_HEX_ADD_NUL when Flag is nonzero, else flags 0. */
int UTIL_BinToHexStr(char* pDest, const void* pData, uint32_t NumBytes, int Flag, uint32_t DestSize);
#define UTIL_HEXBYTES_REVERSE 1  /* UTIL_ParseHexBytes mode: reverse the whole buffer */
/* Clears the buffer, then decodes digit pairs into successive bytes until a
 * character that is no hex digit or the buffer is full; mode
 * UTIL_HEXBYTES_REVERSE then reverses the whole buffer (a big-endian hex
 * number into a little-endian field). Returns the bytes decoded. */
int UTIL_ParseHexBytes(const char* sHex, void* pBuffer, uint32_t BufferSize, int Mode);
/* Copies NumBytes, sending '#', '$', '*' and '}' as '}' and the byte ^ 0x20.
 * The output length, or -1 when it would exceed DestSize (the output is
 * then incomplete and must not be used). */
int UTIL_EscapeBinary(void* pDest, const void* pData, uint32_t NumBytes, uint32_t DestSize);
/* Copies NumBytes input bytes, turning '}' and the next byte into that byte
 * ^ 0x20. The output length (at most NumBytes, pDest may equal pData), or
 * -1 when the input ends with a lone '}'. Never reads past the input. */
int UTIL_UnescapeBinary(void* pDest, const void* pData, uint32_t NumBytes);

/*********************************************************************
 * Bytes, numbers and addresses (unaligned addresses; a BigEndian flag
 * selects big endian when nonzero)
 */
int      UTIL_CopyBytes(void* pDest, const void* pSource, uint32_t NumBytes);  /* copies (may overlap); 1 */
void     UTIL_ReverseBytes(void* pBuffer, uint32_t NumBytes);               /* in place */
uint32_t UTIL_AbsDiff(int32_t a, int32_t b);                                /* |a - b| without overflow */
int      UTIL_LoadU16LEAsInt(const void* p);
uint32_t UTIL_LoadU24BE(const void* p);
uint32_t UTIL_LoadU24LE(const void* p);
uint32_t UTIL_LoadU24(const void* p, int BigEndian);
/* Two 32-bit little-endian words, the first one the high half (the plain
 * 64-bit loads UTIL_LoadU64LE/BE and UTIL_LoadU64 are in UTIL.h). */
uint64_t UTIL_LoadU64WordSwapped(const void* p);
uint32_t UTIL_ReadU32LEAt(const uint8_t** ppCursor);  /* the value at the cursor; cursor += 4 */
uint64_t UTIL_ReadU64LEAt(const uint8_t** ppCursor);  /* the value at the cursor; cursor += 8 */
void     UTIL_StoreU64BE(void* p, uint64_t Value);
void     UTIL_StoreU64LE(void* p, uint64_t Value);
void     UTIL_StoreU64(void* p, uint64_t Value, int BigEndian);
uint64_t UTIL_SwapU64(uint64_t Value);                /* bytes reversed */
/* UTIL_FormatAddr with flags 0: "0x" and 8, or above 32 bits 16, hex digits. */
int      UTIL_FormatAddr0x(char* sBuffer, uint32_t BufferSize, uint64_t Value);
/* "%d.%d.%d.%d" of the bytes from the lowest up (an address as stored in
 * memory in network order); the length of the complete text. */
int      UTIL_FormatIPv4(uint32_t Addr, char* sBuffer, uint32_t BufferSize);
/* The reverse of UTIL_FormatIPv4: four numbers of 0 to 255, each decimal or
 * "0x" and hex digits, joined by "."; text after the fourth number is
 * ignored. 0 with the address (first number in the lowest byte) in *pAddr,
 * or -1 with *pAddr unchanged (null text, a missing or oversized number). */
int      UTIL_ParseIPv4(const char* sText, uint32_t* pAddr);
/* Eight groups of four lower-case hex digits joined by ":" (never
 * shortened); the length of the complete text (39), bounded and terminated. */
int      UTIL_FormatIPv6(const uint8_t* pAddr16, char* sBuffer, uint32_t BufferSize);
/* "JTAG" (0), "SWD" (1), "FINE" (3), "ICSP" (4), "cJTAG" (7), else "Unknown TIF". */
const char* UTIL_GetTIFName(int TIF);

#ifdef __cplusplus
}
#endif

#endif
