/*
 * ELFFILE: reader for ELF files (32-bit and 64-bit class, little endian).
 * Keeps the whole file in memory and answers questions about it: sections
 * by index or name, section contents, symbols by name, and the application
 * image: the byte ranges a programmer writes into target memory, each with
 * the address it runs at (virtual) and the address it is loaded at.
 *
 *   ELFFILE_INST* pElf = ELFFILE_Open("app.elf", &Callbacks);
 *   n = ELFFILE_GetImageRanges(pElf, aRange, 5);  ...  ELFFILE_Close(pElf);
 *
 * Every offset, size and index of the file is checked against the file
 * before use; a file whose tables or section data lie outside it is refused
 * at open. Query functions return ELFFILE_ERR_HANDLE for an invalid handle
 * (null, closed) and ELFFILE_ERR_NOT_FOUND for items that are not there.
 */
#ifndef ELFFILE_H
#define ELFFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ELFFILE_INST ELFFILE_INST;  /* one open file (opaque) */

#define ELFFILE_ERR_INDEX     (-1)  /* ELFFILE_ReadImageRange: range index out of range */
#define ELFFILE_ERR_HANDLE    (-2)  /* invalid handle (null, closed) or null argument */
#define ELFFILE_ERR_NOT_FOUND (-3)  /* the section, symbol, offset or bytes are not there */

/* Receives one text (without line end); may be null = not reported. */
typedef void ELFFILE_TEXT_FUNC(const char* sText);

typedef struct ELFFILE_CALLBACKS {
  uint32_t           SizeOfStruct;  /* sizeof(ELFFILE_CALLBACKS) = 32 */
  uint32_t           Reserved;      /* 0 */
  ELFFILE_TEXT_FUNC* pfError;       /* errors that make the open fail */
  ELFFILE_TEXT_FUNC* pfWarning;     /* warnings (e.g. a section no segment covers) */
  ELFFILE_TEXT_FUNC* pfLog;         /* step-by-step log of the parse */
} ELFFILE_CALLBACKS;

/* One merged range of the application image. The caller sets SizeOfStruct;
 * the reader fills at most that many bytes and clears the rest. */
typedef struct ELFFILE_RANGE_INFO {
  uint32_t SizeOfStruct;  /* set by the caller: 40 when whole */
  uint32_t Reserved;      /* 0 */
  uint64_t VAddr;         /* address the bytes run at */
  uint64_t LoadAddr;      /* address the bytes are loaded (programmed) at */
  uint64_t NumBytes;      /* length in bytes */
  uint64_t Index;         /* index of the range, for ELFFILE_ReadImageRange */
} ELFFILE_RANGE_INFO;

/* One section; filled like ELFFILE_RANGE_INFO. */
typedef struct ELFFILE_SECTION_INFO {
  uint32_t    SizeOfStruct;  /* set by the caller: 40 when whole */
  uint32_t    Reserved;      /* 0 */
  uint64_t    Addr;          /* sh_addr */
  uint64_t    NumBytes;      /* sh_size */
  uint64_t    Flags;         /* sh_flags */
  const char* sName;         /* name in the file buffer ("" when the file has no names) */
} ELFFILE_SECTION_INFO;

#define ELFFILE_SYM_TYPE_OTHER    0
#define ELFFILE_SYM_TYPE_OBJECT   1
#define ELFFILE_SYM_TYPE_FUNCTION 2

#define ELFFILE_SYM_BIND_OTHER  0
#define ELFFILE_SYM_BIND_LOCAL  1
#define ELFFILE_SYM_BIND_GLOBAL 2
#define ELFFILE_SYM_BIND_WEAK   3

typedef struct ELFFILE_SYMBOL_INFO {
  const char* sName;    /* name in the string table, null when there is none */
  uint64_t    Value;    /* st_value */
  uint64_t    Size;     /* st_size */
  uint32_t    Type;     /* ELFFILE_SYM_TYPE_* */
  uint32_t    Binding;  /* ELFFILE_SYM_BIND_* */
} ELFFILE_SYMBOL_INFO;

/* Opens and parses a file; the instance (free with ELFFILE_Close), or null
 * after the reason went to the error callback. pCallbacks may be null. */
ELFFILE_INST* ELFFILE_Open(const char* sPath, const ELFFILE_CALLBACKS* pCallbacks);
/* The same for a file image in memory, which is copied. */
ELFFILE_INST* ELFFILE_OpenMem(const void* pData, uint64_t NumBytes, const ELFFILE_CALLBACKS* pCallbacks);
/* As ELFFILE_OpenMem, but reads the caller's bytes in place (no copy); they
 * must stay unchanged until ELFFILE_Close, and names, symbols and range data
 * returned point into them. */
ELFFILE_INST* ELFFILE_OpenMemInPlace(const void* pData, uint64_t NumBytes, const ELFFILE_CALLBACKS* pCallbacks);
/* Frees the instance and everything it holds: 0, or ELFFILE_ERR_HANDLE. */
int ELFFILE_Close(ELFFILE_INST* pInst);
/* 0 when pInst is an open instance, else ELFFILE_ERR_HANDLE. */
int ELFFILE_CheckHandle(const ELFFILE_INST* pInst);

int ELFFILE_GetClass(const ELFFILE_INST* pInst);       /* 1 ELF32, 2 ELF64, 0 invalid handle */
int ELFFILE_IsBigEndian(const ELFFILE_INST* pInst);    /* 0 (big endian files are refused), ELFFILE_ERR_HANDLE */
/* The entry address of the ELF header into *pEntry: 0; ELFFILE_ERR_HANDLE for an
 * invalid handle or a null pointer. */
int ELFFILE_GetEntryPoint(const ELFFILE_INST* pInst, uint64_t* pEntry);

/* Sections: *pNumSections gets 0 for a file without section table. */
int ELFFILE_GetNumSections(const ELFFILE_INST* pInst, uint64_t* pNumSections);
/* 0; ELFFILE_ERR_NOT_FOUND when there are no sections or the index is out of range. */
int ELFFILE_GetSectionInfo(const ELFFILE_INST* pInst, uint64_t Index, ELFFILE_SECTION_INFO* pInfo);
/* First section named exactly sName: 0; ELFFILE_ERR_NOT_FOUND for a null/empty name or
 * no match. */
int ELFFILE_GetSectionInfoByName(const ELFFILE_INST* pInst, const char* sName, ELFFILE_SECTION_INFO* pInfo);
/* Copies NumBytes from Offset inside the section (a NOBITS section gives
 * zeros). 0; ELFFILE_ERR_NOT_FOUND when the index is out of range, Offset is not below the
 * section size or Offset + NumBytes exceeds it. */
int ELFFILE_ReadSection(const ELFFILE_INST* pInst, uint64_t Index, void* pDest, uint64_t Offset, uint64_t NumBytes);

/* First symbol named exactly sName: 0; ELFFILE_ERR_NOT_FOUND when there is no symbol table,
 * no string table or no match. */
int ELFFILE_FindSymbol(const ELFFILE_INST* pInst, const char* sName, ELFFILE_SYMBOL_INFO* pInfo);

/* Fills up to NumRecords records with the merged image ranges in their
 * order; returns the total number of ranges (also when larger), ELFFILE_ERR_HANDLE. */
int ELFFILE_GetImageRanges(const ELFFILE_INST* pInst, ELFFILE_RANGE_INFO* paRange, uint32_t NumRecords);
/* Copies image bytes by virtual address: 0; ELFFILE_ERR_HANDLE for an invalid handle,
 * zero length or null destination; ELFFILE_ERR_NOT_FOUND when the bytes are not all in
 * the image. */
int ELFFILE_ReadImage(const ELFFILE_INST* pInst, uint64_t VAddr, uint64_t NumBytes, void* pDest);
/* Copies min(NumBytes, range length) bytes of the range pRange->Index:
 * 0; ELFFILE_ERR_INDEX; ELFFILE_ERR_HANDLE for an invalid handle or null argument. */
int ELFFILE_ReadImageRange(const ELFFILE_INST* pInst, const ELFFILE_RANGE_INFO* pRange, void* pDest,
                           uint64_t NumBytes);
/* The bytes of the range pRange->Index where they lie in the file's bytes
 * (valid until ELFFILE_Close); null for an invalid handle, a null argument
 * or an index out of range. */
const void* ELFFILE_GetImageRangeData(const ELFFILE_INST* pInst, const ELFFILE_RANGE_INFO* pRange);

#ifdef __cplusplus
}
#endif

#endif
