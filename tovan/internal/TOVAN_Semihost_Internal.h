/*
 * What the semihosting files share: the pseudo-file record, the target
 * memory helpers and the file operations of the dispatch table. Each
 * operation takes R1 and gives the result for R0; it returns 0, or -1 when
 * the host side fails (the program then ends with "Failed to do
 * semihosting").
 */
#ifndef TOVAN_SEMIHOST_INTERNAL_H
#define TOVAN_SEMIHOST_INTERNAL_H

#include <stdint.h>

#include <string>

#define SH_CHUNK    0x10000u  /* bytes moved between target and host at a time */
#define SH_MAX_NAME 4096u     /* longest file name read from the target */

#define SH_PSEUDO_CONSOLE_IN  0x7FFFFF00u
#define SH_PSEUDO_CONSOLE_OUT 0x7FFFFF01u
#define SH_PSEUDO_CONSOLE_ERR 0x7FFFFF02u
#define SH_PSEUDO_FEATURES    0x7FFFFF08u

typedef struct PSEUDO_FILE_HANDLE {
  uint32_t Kind;          /* SH_PSEUDO_* */
  uint32_t ReadPos;
  uint32_t Length;
  const uint8_t* pData;   /* null: none */
} PSEUDO_FILE_HANDLE;

/* Results of SH__ReadName besides 0. */
#define SH_NAME_REFUSED    (-1)  /* too long or with a NUL inside: the operation answers -1 */
#define SH_NAME_UNREADABLE (-2)  /* target memory cannot be read: the host side fails */

/* NumWords 32-bit words at Addr; 0, or -1 when they cannot be read. */
int SH__ReadWords(uint32_t Addr, uint32_t* pWords, uint32_t NumWords);
/* A file name of Len bytes at Addr (not read at all when Len is above SH_MAX_NAME). */
int SH__ReadName(uint32_t Addr, uint32_t Len, std::string* pName);

int SH__Open(uint32_t Param, uint32_t* pResult);
int SH__Close(uint32_t Param, uint32_t* pResult);
int SH__Write(uint32_t Param, uint32_t* pResult);
int SH__Read(uint32_t Param, uint32_t* pResult);
int SH__Seek(uint32_t Param, uint32_t* pResult);
int SH__Flen(uint32_t Param, uint32_t* pResult);
int SH__Remove(uint32_t Param, uint32_t* pResult);
int SH__Rename(uint32_t Param, uint32_t* pResult);
/* Closes what the application left open and starts the numbers at 3 again (tests). */
void SH__ResetFiles(void);

/* Characters from standard input until "\n" (not stored), its end or Size
 * characters: the number stored. */
int SemihostReadLine(uint8_t* pBuf, uint32_t Size);

#endif
