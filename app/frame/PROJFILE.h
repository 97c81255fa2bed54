/*
 * PROJFILE: the project text store. The project file is a text of
 * sections ("[NAME]") and key lines; the store holds the whole text of the
 * open project file, finds sections and keys in it, reads typed values out
 * of it, replaces or inserts key lines in place and writes the text back
 * (through a temporary file and a rename, so a failed save never spoils the
 * file). There is one store per process; every operation takes its lock,
 * the file I/O included.
 *
 *   PROJFILE_Open("/home/u/Board.parvi");
 *   uint32_t v;  PROJFILE_ReadInt("JTAG", "Speed0", &v);
 *   PROJFILE_WriteInt("JTAG", "Speed0", 4000);  PROJFILE_Save(NULL);
 *
 * Written forms: "[%s]\r\n", "  %s = %d", "  %s = 0x%08X", "  %s = \"%s\"",
 * "  %s = 0x%02X", "  %s[%d] = a,b,c" (bytes), "  %s[%d] = 0x0A,0x0B" (hex bytes) and "  %s[%d] = 0-3,8" (ranges), each line
 * ended by CR LF. Keys of ordinary sections stand in ascending order
 * without regard to case; the block before the first section (section null)
 * and section "CPU" keep the order in which keys were first written.
 * Reading accepts blanks and tabs around the parts, LF or CR LF line ends
 * and empty lines; every value is read from its own line only. Texts have
 * no escapes, so a text holding a double quote, CR or LF is refused when it
 * is written. Errors are shown in boxes (APP.h).
 */
#ifndef PROJFILE_H
#define PROJFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PROJFILE_ERR_GENERAL   (-1)  /* no text open, a missing or malformed key, a failed file operation */
#define PROJFILE_ERR_READ_ONLY (-2)  /* the file cannot be written because it is read-only */
#define PROJFILE_ERR_TOO_LONG  (-3)  /* a range list does not fit its line (nothing written) */

#define PROJFILE_NAME_SIZE        512   /* file name, NUL included */
#define PROJFILE_MAX_TEXT_LINE    2047  /* longest text line written */
#define PROJFILE_MAX_BYTES_LINE   4095  /* longest byte-array line written */
#define PROJFILE_MAX_RANGE_LIST   3968  /* longest range list written */
#define PROJFILE_MAX_FILE_SIZE    (64u * 1024 * 1024)  /* largest project file read */

/* Life cycle */
int  PROJFILE_Init(void);  /* 0, -1 once shut down */
/* Drops any text; the name is kept and the store open with an empty text
 * and one change. The file is not created. -1 (error box) for a name of 512
 * or more characters or an existing file. */
int  PROJFILE_New(const char* sFileName);
int  PROJFILE_Open(const char* sFileName);  /* loads the file: 0, -1 */
int  PROJFILE_Close(void);                  /* 0, -1 */
int  PROJFILE_IsOpen(void);                 /* 1, 0, -1 when it cannot be initialised */
/* Copies the file name (empty when none): 0, -1 when no project is open. */
int  PROJFILE_GetFileName(char* sBuf, uint32_t BufSize);
int  PROJFILE_Clear(void);  /* drops the text (the name stays), counts a change */
/* Writes the text when it changed since the last open or save, under the
 * given name (which becomes the store's) or the stored one: 0 (also when
 * nothing had changed), -1, PROJFILE_ERR_READ_ONLY. Refused (-1, nothing
 * written) after a writer refused a value since the last PROJFILE_Clear. */
int  PROJFILE_Save(const char* sFileName);
uint32_t PROJFILE_GetModifiedCount(void);
/* 1 when the open text ends inside a line (the file was cut short), else 0. */
int  PROJFILE_IsCut(void);
/* Shuts the store down for good (program exit). */
void PROJFILE_Shutdown(void);

/* Readers (section null: the block before the first section): 0, or -1
 * when the key is missing or malformed; a malformed value shows the
 * parser's text in an error box. */
int  PROJFILE_ReadInt(const char* sSection, const char* sKey, uint32_t* pValue);
int  PROJFILE_ReadString(const char* sSection, const char* sKey, char* sBuf, uint32_t BufSize);
int  PROJFILE_ReadByteArray(const char* sSection, const char* sKey, uint8_t* pBuf, uint32_t BufSize);
/* Up to BufSize items (and at most the count in the key's brackets) of a
 * list of decimal or "0x" numbers 0..255, separated by commas or by blanks
 * alone; the buffer is zero-filled first and keeps the items before a
 * malformed one. */
int  PROJFILE_ReadHexByteArray(const char* sSection, const char* sKey, uint8_t* pBuf, uint32_t BufSize);
int  PROJFILE_ReadBitArray(const char* sSection, const char* sKey, uint8_t* pBits, uint32_t NumBits);
/* Ranges "a" and "a-b" (decimal, 0..65535, a negative number counts as 0,
 * a span written backwards as its first number) set their bits; a range
 * starting at or beyond NumBits ends the reading, one reaching beyond it is
 * cut. */
int  PROJFILE_ReadRangeList(const char* sSection, const char* sKey, uint8_t* pBits, uint32_t NumBits);

/* Writers: each replaces the key's line in its section or inserts one (the
 * section is appended when missing): 0, or negative (the store then refuses
 * to save until it is cleared). */
int  PROJFILE_WriteInt(const char* sSection, const char* sKey, int32_t Value);
int  PROJFILE_WriteHex(const char* sSection, const char* sKey, uint32_t Value);
int  PROJFILE_WriteHexByte(const char* sSection, const char* sKey, uint8_t Value);  /* "  %s = 0x%02X" */
/* Null writes nothing (0); a text with a double quote, CR or LF, or a line
 * longer than PROJFILE_MAX_TEXT_LINE, is refused with an error box naming
 * the key. */
int  PROJFILE_WriteString(const char* sSection, const char* sKey, const char* sText);
int  PROJFILE_WriteByteArray(const char* sSection, const char* sKey, const uint8_t* pBytes, uint32_t Count);
/* "  %s[n] = 0x%02X,0x%02X,..." (nothing for null or Count 0). */
int  PROJFILE_WriteHexByteArray(const char* sSection, const char* sKey, const uint8_t* pBytes, uint32_t Count);
/* The runs of set bits among the first NumBits; PROJFILE_ERR_TOO_LONG (no
 * box, nothing written) when the list exceeds PROJFILE_MAX_RANGE_LIST. */
int  PROJFILE_WriteRangeList(const char* sSection, const char* sKey, const uint8_t* pBits, uint32_t NumBits);

/* The whole text (a copy), for inspection. */
int  PROJFILE_GetText(char* sBuf, uint32_t BufSize);  /* the text's length, -1 when none is open */

/* A number key read with a default and a range: when missing or failed
 * the value becomes Default, else the value clamped to [Min, Max] compared
 * as unsigned 32-bit numbers; the byte form clamps the full 32-bit value
 * before it is stored. The read result (0 found). */
int  PROJ_ReadIntChecked(const char* sSection, const char* sKey, uint32_t* pValue, uint32_t Min, uint32_t Max,
                         uint32_t Default);
int  PROJ_ReadByteChecked(const char* sSection, const char* sKey, uint8_t* pValue, uint32_t Min, uint32_t Max,
                          uint32_t Default);
/* The same, but a value outside [Min, Max] becomes Default with the
 * warning "Invalid value <value> for <section>/<key>, using the default"
 * (Parvi's project: the nearest bound can be the destructive choice). */
int  PROJ_ReadIntOrDefault(const char* sSection, const char* sKey, uint32_t* pValue, uint32_t Min, uint32_t Max,
                           uint32_t Default);
int  PROJ_ReadByteOrDefault(const char* sSection, const char* sKey, uint8_t* pValue, uint32_t Min, uint32_t Max,
                            uint32_t Default);
/* "WARNING: Invalid value <value> for <section>/<key>, using the default". */
void PROJ_WarnInvalidValue(const char* sSection, const char* sKey, const char* sValue);

#ifdef __cplusplus
}
#endif

#endif
