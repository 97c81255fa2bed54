/*
 * fdn: test-support command (not a deliverable) that exposes foundation
 * operations to the shell so outside tools can be compared with our output.
 *
 *   fdn crc32 FILE
 *
 * Every command is one row of the table in fdn_main.cpp; a handler gets the
 * arguments behind the command name and returns the process exit code.
 */
#ifndef FDN_H
#define FDN_H

#include "MEMAREA.h"

#define FDN_ERR_GENERAL (-1)  /* the -1 below: failed, the message is on stderr */

typedef int FDN_HANDLER(int argc, char** argv);

int FDN_CmdSelfCheck(int argc, char** argv);  /* fdn_selfcheck.cpp */
int FDN_CmdCrc32(int argc, char** argv);      /* fdn_crc.cpp */
int FDN_CmdCrc32C(int argc, char** argv);     /* fdn_crc.cpp */
int FDN_CmdProbeDLL(int argc, char** argv);   /* fdn_probedll.cpp */
int FDN_CmdGen(int argc, char** argv);        /* fdn_gen.cpp */
int FDN_CmdConvert(int argc, char** argv);    /* fdn_convert.cpp */
int FDN_CmdRanges(int argc, char** argv);     /* fdn_convert.cpp */

/* Reads a whole file into a freshly allocated buffer (free with delete[]).
 * Returns 0, or -1 with a message on stderr. */
int FDN_ReadFile(const char* path, unsigned char** data, unsigned long long* size);

/* Data-file formats of the image commands, chosen by the file's extension. */
typedef enum FDN_FORMAT {
  FDN_FORMAT_BIN,
  FDN_FORMAT_HEX,
  FDN_FORMAT_MOT,
  FDN_FORMAT_TXT,
  FDN_FORMAT_ELF,
  FDN_FORMAT_C
} FDN_FORMAT;

typedef struct FDN_FILE_FORMAT {
  const char* sExt;     /* extension with dot, compared ignoring case */
  FDN_FORMAT  Format;   /* reader / writer it selects */
  bool        CanRead;  /* a reader exists */
  bool        CanWrite; /* a writer exists */
} FDN_FILE_FORMAT;

/* The format named by the path's extension, or null (fdn_formats.cpp). */
const FDN_FILE_FORMAT* FDN_FindFormat(const char* sPath);
/* Writes the whole image (binary and C array: lowest to highest address):
 * 0, or -1 with the error on stderr. */
int  FDN_WriteImage(MEMAREA* pImg, FDN_FORMAT Format, const char* sPath);
/* Report callback of the memory image: error texts and warnings (after
 * "WARNING: ") to stderr, one a line; progress is not shown. */
void FDN_ReportToStderr(void* pContext, int Level, const char* sText);

#endif
