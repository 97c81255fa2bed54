/*
 * PARSE: a tokenizer that moves a character cursor through a NUL-terminated
 * text, for the suite's text-file readers: skipping blanks and lines,
 * expecting characters and words, bounded numbers, quoted strings, and the
 * fields of semicolon-separated lines.
 *
 *   char acErr[128] = "";
 *   PARSE_ExpectChar(acErr, sizeof(acErr), &s, '=');
 *   PARSE_GetInt(acErr, sizeof(acErr), &s, &v, 0, 255);
 *   if (acErr[0] != 0) { report(acErr); }   // the first error wins
 *
 * Structured reading: every step takes the error text first and does nothing
 * while it is set, so a reader runs a fixed series of steps and checks the
 * text once; the cursor stays where the first error happened. Blanks here
 * are spaces and tabs.
 */
#ifndef PARSE_H
#define PARSE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PARSE_NOT_HEX (-1)  /* PARSE_HexDigitValue: the character is no hex digit */

/*********************************************************************
 * Cursor movement and character classes
 */
void PARSE_SkipSpaces(const char** ppCursor);  /* skips spaces and tabs */
/* Skips the rest of the line and every following CR and LF: the cursor is
 * at the start of the next non-empty line or at the end of the text. */
void PARSE_NextLine(const char** ppCursor);
int  PARSE_IsDigit(int c);        /* 1 for '0'..'9' */
int  PARSE_IsLineEnd(int c);      /* 1 for CR or LF */
int  PARSE_HexDigitValue(int c);  /* 0..15, negative for no hex digit */

/*********************************************************************
 * Structured reading (sErr/ErrSize: the caller's error text)
 */
/* Steps over Ch, else "Expected '%c', got '%c'". */
void PARSE_ExpectChar(char* sErr, uint32_t ErrSize, const char** ppCursor, char Ch);
/* Steps over the word (case counts), else "Expected \"%s\"". */
void PARSE_ExpectString(char* sErr, uint32_t ErrSize, const char** ppCursor, const char* sWord);
/* Blanks, an optional sign, decimal digits. A magnitude below Min gives
 * "Expected a value >= %ld"; a larger one is limited to Max (digits beyond
 * 32 bits saturate); the sign is applied and *pValue set. No number:
 * "Expecting a number". *pValue is unchanged on an error. */
void PARSE_GetInt(char* sErr, uint32_t ErrSize, const char** ppCursor, int32_t* pValue, int32_t Min, int32_t Max);
/* Blanks, then "0x" and hex digits, or an optional sign and decimal digits
 * (none reads as 0); values beyond 64 bits saturate. Outside [Min, Max]:
 * "Expected a value >= %lld" / "Expected a value <= %lld". */
void PARSE_GetI64(char* sErr, uint32_t ErrSize, const char** ppCursor, int64_t* pValue, int64_t Min, int64_t Max);
/* Blanks, then hexadecimal digits (no "0x"; digits beyond 32 bits
 * saturate). None: "Expecting a number"; below Min: "Expected a value >=
 * %x" (Min in hex); above Max: limited to Max. *pValue unchanged on an
 * error. */
void PARSE_GetHex(char* sErr, uint32_t ErrSize, const char** ppCursor, uint32_t* pValue, uint32_t Min, uint32_t Max);
/* Blanks, then a text between double quotes (no escapes) copied into
 * sBuffer (terminated). Sets *pFailed for a missing opening or closing quote
 * or a value longer than BufferSize - 1. Nothing when *pFailed is already
 * set or BufferSize is 0. */
void PARSE_GetQuotedString(int* pFailed, const char** ppCursor, char* sBuffer, uint32_t BufferSize);

/*********************************************************************
 * Fields of semicolon-separated lines (the line is cut in place)
 */
/* The next field: ends at the end of the text, a CR/LF, or a ";" outside
 * double quotes, which is overwritten with a NUL (the cursor moves behind
 * it). A quoted field loses its quotes and "" becomes ". Leading and
 * trailing blanks are removed. At the end of the text or a line end: an
 * empty text and the cursor stays. The result points into the text. */
const char* PARSE_GetCsvField(char** ppCursor);
/* The next field as a hexadecimal number limited to [Min, Max]. */
uint32_t PARSE_GetCsvHex(char** ppCursor, uint32_t Min, uint32_t Max);
/* The next field as a number (UTIL_ParseInt: blanks, "-", decimal or "0x"
 * hex); 0 when it holds none. */
uint32_t PARSE_GetCsvU32(char** ppCursor);
/* Blanks, then hex digits (no "0x"; none is 0), limited to [Min, Max]. */
uint32_t PARSE_GetHexClamped(const char* s, uint32_t Min, uint32_t Max);

#ifdef __cplusplus
}
#endif

#endif
