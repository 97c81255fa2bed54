/*
 * Internals of the conditioner (not for other modules): the settings of a
 * run, the command-line options and the file descriptor with its format
 * table.
 */
#ifndef COND_INTERNAL_H
#define COND_INTERNAL_H

#include "COND.h"

/* What one run is told to do. */
typedef struct COND_SETTINGS {
  const char* sSource;     /* source path (the last argument) */
  const char* sDest;       /* destination path, null = made from the source's name */
  uint32_t    BaseAddr;    /* where a binary source starts */
  uint32_t    BlockAlign;  /* characters per block of the output */
  uint32_t    LineAlign;   /* data bytes a cut record's first part is a multiple of */
} COND_SETTINGS;

/* The defaults: no paths, base address 0, the default alignments. */
void COND_InitSettings(COND_SETTINGS* pSettings);
/* Takes NumArgs arguments as option and value pairs (names ignoring case)
 * and prints the confirmation lines of the alignments. 0, or
 * COND_ERR_FAILED for an unknown option, a missing value or a number
 * without a hexadecimal digit (nothing printed for the fault itself). */
int  COND_ParseOptions(COND_SETTINGS* pSettings, char** aArg, int NumArgs);

/* Reads one data file into an image: 0, or non-zero with the text in sError. */
typedef int COND_READ_FUNC(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t BaseAddr);

/* One row of the format table. */
typedef struct COND_FORMAT {
  const char*     sExt;    /* extension with its dot, compared ignoring case */
  COND_READ_FUNC* pfRead;  /* the reader of the format */
} COND_FORMAT;

/* A data file. Its names are made on first use, its image is read on first
 * use and kept. */
typedef struct COND_FILE {
  char*              sPath;     /* the path (own copy) */
  const COND_FORMAT* pFormat;   /* row of the format table, null when the extension is in none */
  uint32_t           BaseAddr;  /* start of a binary file's data */
  char*              sName;     /* name without folder and extension, null until asked for */
  char*              sNameExt;  /* name with extension, null until asked for */
  MEMAREA*           pImage;    /* the file's data, null until read */
} COND_FILE;

/* A descriptor of sPath; null for a null or empty path, a path of
 * COND_MAX_PATH characters or more (never cut to another name) or when out
 * of memory. */
COND_FILE*  COND_FILE_Create(const char* sPath, uint32_t BaseAddr);
/* Frees the descriptor with its names and image; null is ignored. */
void        COND_FILE_Delete(COND_FILE* pFile);
/* Parts of the path ("" when out of memory); valid while the descriptor lives. */
const char* COND_FILE_GetName(COND_FILE* pFile);
const char* COND_FILE_GetNameExt(COND_FILE* pFile);
/* The file's data, read by its format on the first call; null on failure
 * with the reader's text in sError (emptied first). The image belongs to
 * the descriptor. */
MEMAREA*    COND_FILE_GetImage(COND_FILE* pFile, char* sError, uint32_t ErrorSize);

#endif
