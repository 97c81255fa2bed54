/* File steps of the replacement that never leave a target broken. */
#ifndef DLLUPD_SAFEFILE_INTERNAL_H
#define DLLUPD_SAFEFILE_INTERNAL_H

#include <cstddef>
#include <string>

#include "DLLUPD.h"

/* Moves within a folder, failing when sTo exists: 0 or -1. */
int DLLUPD__MoveNoReplace(const char* sFrom, const char* sTo);
/* Mode bits of a regular file (no link followed), -1 when there is none. */
int DLLUPD__ModeOf(const char* sPath);
/* Gives a file without any write bit the owner's; the mode before, or -1. */
int DLLUPD__ClearReadOnly(const char* sPath);
/* Replaces the target by the source's bytes with the mode OldMode (the
 * source's own, less group and others' write, when OldMode is -1): 0 or -1,
 * the target unchanged on failure and no temporary file left. */
int DLLUPD__CopyOver(const char* sSource, const char* sTarget, int OldMode);
/* The same with bytes in memory and the target's own mode. */
int DLLUPD__WriteOver(const void* pData, size_t NumBytes, const char* sTarget);

#endif
